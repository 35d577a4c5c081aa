#include "TForm1.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "AccessibleRoles.h"
#include "AddressToolTip.h"
#include "ConverterAddress.h"
#include "PlotColumns.h"
#include "PlotMenu.h"
#include "PlotToolTip.h"
#include "PortMenu.h"
#include "PortStatus.h"
#include "RecorderFont.h"
#include "SweepColumns.h"
#include "TimeWindowTable.h"
#include "WhenText.h"
#include "ui_TForm1.h"

namespace {

constexpr uint8_t ControlByte = 0x44;
constexpr uint8_t kAnalogOutput = 255;
// From "10 min" up the bus also reads between the ticks, at this pace on the sweep clock; the
// 120 ms tick of "1 min" leaves no room for it.
constexpr int64_t kBetweenReadsUs = 100'000;
constexpr int kReadsBetweenFromMs = 1200;
constexpr QPoint kOuterPos(192, 107);
constexpr QSize kOuterSize(561, 340);
const char kNoInterface[] = "Kein Interface an COM1 und COM2";
const char kSearching[] = "Das Interface wird gesucht…";
const char kClockFormat[] = "hh:mm:ss";
// A screen reader hears what changed at most this often, never at every tick.
constexpr int kDescribeEveryMs = 3000;

// A label's own name, for the control it labels: "Velkor-Adr:" names "Velkor-Adr".
QString NameOf(const QLabel* label) {
  QString name = label->text();
  while (name.endsWith(':') || name.endsWith('=')) name.chop(1);
  return name;
}

// Labels size themselves to their text and keep their top-left corner.
void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->resize(label->sizeHint());
}

// Qt makes the port buttons one stop for Tab and Shift+Tab: the one that last had the focus,
// at first COM1, which takes it when the window opens. Once a port is checked the stop is its
// button, the port in use.
void MakeTabStop(QRadioButton* stop, QRadioButton* other) {
  stop->setFocusPolicy(Qt::StrongFocus);
  other->setFocusPolicy(Qt::ClickFocus);
}

}  // namespace

TForm1::TForm1(WindowServices services, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      services_(std::move(services)),
      port_status_(std::make_unique<PortStatus>(services_.ports, services_.now)),
      port_menu_(nullptr),
      Timer1(new QTimer(this)),
      describe_timer_(new QTimer(this)) {
  envelope_ = services_.ports.envelope();
  InstallAccessibleRoles();
  setFont(RecorderFont());
  ui_->setupUi(this);
  port_menu_ = new PortMenu(ui_->RaB_Com1, ui_->RaB_Com2, services_.ports, *port_status_,
                            [this](int port) { TestPort(port); });
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  move(kOuterPos);
  for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Lbl_Start, ui_->Lbl_End}) {
    SetCaption(label, label->text());
  }
  ui_->Edi_VelkorAdr->setAccessibleName(NameOf(ui_->Label2));
  ui_->ListBox1->setAccessibleName(NameOf(ui_->Label1));
  // The labels show only the times; their names say which.
  ui_->Lbl_Start->setAccessibleName("Start");
  ui_->Lbl_End->setAccessibleName("Ende");
  for (QLabel* label : {ui_->Lbl_Start, ui_->Lbl_End}) label->installEventFilter(this);
  // Outside a dialog a push button takes Return and Enter only as an auto-default button.
  ui_->Cmd_Reset->setAutoDefault(true);

  connect(ui_->RaB_Com1, &QRadioButton::toggled, this, [this](bool checked) {
    if (!checked) return;
    MakeTabStop(ui_->RaB_Com1, ui_->RaB_Com2);
    RaB_Com1Click();
  });
  connect(ui_->RaB_Com2, &QRadioButton::toggled, this, [this](bool checked) {
    if (!checked) return;
    MakeTabStop(ui_->RaB_Com2, ui_->RaB_Com1);
    RaB_Com2Click();
  });
  connect(ui_->Cmd_Reset, &QPushButton::clicked, this, &TForm1::Cmd_ResetClick);
  connect(ui_->Edi_VelkorAdr, &QLineEdit::textChanged, this, &TForm1::UpdateAddressToolTip);
  UpdateAddressToolTip();
  services_.bus->WhenIdle([this] { BusWentIdle(); });
  sweeps_ = std::make_unique<SweepSaving>(this, ui_->Img_Velkor, services_);
  sweeps_->Menu()->Mnu_Envelope->setChecked(envelope_);
  connect(sweeps_->Menu()->Mnu_Envelope, &QAction::triggered, this, &TForm1::Mnu_EnvelopeClick);
  // While the start-up's checks run, every column says so, to the mouse and the cursor alike.
  ui_->Img_Velkor->SetTexts({
      .tooltip =
          [this](int column) {
            if (start_up_checks_) return QString(kSearching);
            return PlotToolTip(sweeps_->Record(), column, Timer1->interval(), services_.now());
          },
      .column =
          [this](int column) {
            if (start_up_checks_) return QString(kSearching);
            return PlotColumnText(sweeps_->Record(), column, Timer1->interval(), services_.now());
          },
      .state = [this] { return PlotState(services_.now()); },
  });
  describe_timer_->setObjectName("Tmr_Describe");
  describe_timer_->setInterval(kDescribeEveryMs);
  connect(describe_timer_, &QTimer::timeout, this, &TForm1::Describe);
  describe_timer_->start();

  // A precise timer keeps its ticks on the grid set when it was started, so ticks on time
  // step one column each; a late one lands in the column of its own time.
  Timer1->setObjectName("Timer1");
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(kDefaultIntervalMs);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  // Until the start-up's Reset the plot shows the stretch before it: no tick is read while the
  // start-up's checks run, and the reads at address 0 come only while a failed search's
  // message is open.
  state_.SweepStartUs = services_.sweep_now_us();
  const QDateTime start_up = services_.now();
  sweeps_->StartUpStarted(start_up, state_.SweepStartUs);
  ui_->Img_Velkor->DescribeState(PlotState(start_up));

  FormCreate();
}

TForm1::~TForm1() {
  services_.bus->Close();
  // The plot outlives the record its texts read; it may lose the focus on its way out.
  ui_->Img_Velkor->SetTexts({});
}

QRadioButton* TForm1::Button(int port) const {
  return port == 1 ? ui_->RaB_Com1 : ui_->RaB_Com2;
}

void TForm1::FormCreate() {
  searching_ = true;
  AskCheck(0, [this](const CheckAnswer& answer) { SearchAnswered(answer); });
}

// What FormCreate did once the search was over. A port the user picked meanwhile wins: the
// message was there to say that nothing was found, and the user has chosen since.
void TForm1::SearchAnswered(const CheckAnswer& answer) {
  searching_ = false;
  if (!picked_during_search_) {
    if (answer.found == 0) {
      // The reads at address 0 go on while the message is open.
      StartUpChecksOver();
      services_.show_message(this, kNoInterface,
                             port_status_->SearchReasons(answer.lines_before, answer.lines_after));
    } else if (QRadioButton* found = Button(answer.found); !found->isChecked()) {
      // Its handler tests the port a second time; Reset follows that answer.
      startup_check_ = true;
      found->setChecked(true);
      return;
    }
  }
  StartUpReset();
}

// The start-up's own Reset, unless the user has pressed Reset since the start.
void TForm1::StartUpReset() {
  if (std::exchange(startup_reset_due_, false)) Cmd_ResetClick();
}

// Once the search has answered and no check asked since is owed, the sweep's ticks are read.
// Before any Reset that is the stretch before the start-up's, whose columns count from now;
// a sweep that a Reset started meanwhile keeps its time, its ticks of the checks dropped.
void TForm1::StartUpChecksOver() {
  if (!start_up_checks_ || searching_ || checks_owed_ > 0) return;
  start_up_checks_ = false;
  if (generation_ == 0) {
    StartTimer1();
    sweeps_->StartUpStarted(services_.now(), state_.SweepStartUs);
  } else {
    TicksFromNow();
  }
}

void TForm1::RaB_Com1Click() {
  PortPicked(1);
}

void TForm1::RaB_Com2Click() {
  PortPicked(2);
}

void TForm1::PortPicked(int port) {
  if (searching_) picked_during_search_ = true;
  CheckPort(port);
}

// A check asked for again while the same one, the last asked, still waits for the bus is not
// asked twice.
void TForm1::CheckPort(int port) {
  const bool startup = std::exchange(startup_check_, false);
  if (last_check_ && last_check_->choice == port && !*last_check_->begun) return;
  AskCheck(static_cast<uint8_t>(port), [this, startup](const CheckAnswer&) {
    if (startup) StartUpReset();
  });
}

void TForm1::AskCheck(uint8_t choice, std::function<void(const CheckAnswer&)> answered) {
  for (const int port : PortsOf(choice)) port_status_->CheckAsked(port);
  port_menu_->UpdateStates();
  auto begun = std::make_shared<std::atomic<bool>>(false);
  last_check_ = AskedCheck{choice, begun};
  ++checks_owed_;
  auto answer = std::make_shared<CheckAnswer>();
  const CheckSeams seams{.lines_said = services_.ports.said_so_far,
                         .opened = services_.ports.opened};
  AskBus(
      [choice, begun, answer, seams, clocks = Clocks()] {
        *begun = true;
        *answer = CheckInterface(choice, seams, clocks);
      },
      [this, answer, answered = std::move(answered)] {
        --checks_owed_;
        PortChecked(*answer);
        answered(*answer);
        StartUpChecksOver();
      });
}

void TForm1::PortChecked(const CheckAnswer& answer) {
  for (const int port : PortsOf(answer.choice)) {
    std::optional<PortCheckResult> result;
    for (const PortCheck& check : answer.ports) {
      if (check.port != port) continue;
      result = PortCheckResult{.since = answer.lines_before,
                               .mark = answer.lines_after,
                               .at = answer.at,
                               .diagnosis = check.diagnosis,
                               .opened = check.opened};
    }
    port_status_->CheckEnded(port, result);
  }
  port_menu_->UpdateStates();
}

// From the port's menu: an unchecked button is checked, which tests the port through its
// handler; the checked one is tested anew.
void TForm1::TestPort(int port) {
  if (!Button(port)->isChecked()) {
    Button(port)->setChecked(true);
  } else {
    PortPicked(port);
  }
}

void TForm1::Cmd_ResetClick() {
  sweeps_->SweepEnded();
  ++generation_;
  startup_reset_due_ = false;
  address_text_ = ui_->Edi_VelkorAdr->text().toStdString();
  state_.ConverterAddr = ConverterAddressFromText(*address_text_);
  UpdateAddressToolTip();
  Timer1->stop();
  tick_pending_ = false;
  state_.SweepX = -1;
  state_.LastMeasured.reset();
  PlotImage* image = ui_->Img_Velkor;
  image->Canvas().FillRect(0, 0, image->width(), image->height());
  image->Cleared();
  image->update();
  Timer1->setInterval(TimeWindowInterval(SelectedTimeWindow()));

  // The end is a real instant, shown in local time, so it stays right across a clock change.
  const QDateTime now = services_.now();
  SetCaption(ui_->Lbl_Start, now.toString(kClockFormat));
  const qint64 sweep_ms = qint64{Timer1->interval()} * kLastColumn;
  SetCaption(ui_->Lbl_End, now.addMSecs(sweep_ms).toString(kClockFormat));
  sweep_start_ = now;
  sweep_end_ = now.addMSecs(sweep_ms);
  UpdateTimeToolTips(now);
  StartTimer1();
  sweeps_->SweepStarted(now, state_.SweepStartUs, state_.OldSample, state_.OldStatus,
                        state_.OldAddress);
  ui_->Img_Velkor->DescribeState(PlotState(now));
}

void TForm1::Timer1Timer() {
  if (bus_jobs_ > 0) {
    tick_pending_ = true;
    return;
  }
  // The tick's time is when it comes.
  AskRead(services_.sweep_now_us());
}

void TForm1::AskRead(int64_t tick_us) {
  auto sampled = std::make_shared<std::function<void()>>();
  AskBus([read = ReadAtTick(std::make_shared<ColumnRange>()), sampled,
          tick_us] { *sampled = read(tick_us); },
         [sampled] { (*sampled)(); });
}

// The read with the address and the Reset generation of now.
ReadRequest TForm1::AskedNow() const {
  return ReadRequest{.address = static_cast<uint8_t>(state_.ConverterAddr & 0xFF),
                     .control = ControlByte,
                     .output = kAnalogOutput,
                     .generation = generation_};
}

ReadSeams TForm1::Seams() const {
  return ReadSeams{.unreached_line_calls = services_.ports.unreached_line_calls,
                   .run_read = services_.ports.run_read,
                   .run_read_held = services_.ports.run_read_held};
}

// The read at a tick's time. It runs where the bus work runs and reaches nothing of the
// window; what it gives back runs on the window's thread and draws the sample. The range is
// the bus work's alone.
TickWork TForm1::ReadAtTick(std::shared_ptr<ColumnRange> range) {
  return [this, asked = AskedNow(), seams = Seams(), clocks = Clocks(),
          range](int64_t tick_us) -> std::function<void()> {
    ReadRequest at_tick = asked;
    at_tick.tick_us = tick_us;
    ReadAnswer answer = ReadConverter(at_tick, seams, clocks);
    if (answer.status == ReadStatus::kMeasured) range->Add(answer.sample, false);
    answer.range = std::exchange(*range, ColumnRange{});
    return [this, answer] { Timer1Sampled(answer); };
  };
}

std::function<void()> TForm1::ReadBetween(std::shared_ptr<ColumnRange> range) {
  return [asked = AskedNow(), seams = Seams(), range] { ReadBetweenTicks(asked, seams, *range); };
}

// Kept for the next start; it takes effect when the next sweep starts.
void TForm1::Mnu_EnvelopeClick(bool checked) {
  envelope_ = checked;
  if (const QString why = services_.ports.keep_envelope(checked); !why.isEmpty()) {
    services_.show_message(this, "„Min/Max jeder Spalte“ gilt nur bis zum Ende des Programms.",
                           why);
  }
}

void TForm1::Timer1Sampled(const ReadAnswer& answer) {
  state_.NewSample = answer.sample;
  state_.NewStatus = answer.status;
  // Read for the sweep before the last Reset: not drawn here, but the next stroke joins it.
  if (answer.asked.generation != generation_) {
    state_.OldSample = state_.NewSample;
    state_.OldStatus = state_.NewStatus;
    state_.OldAddress = answer.asked.address;
    return;
  }
  const int32_t column =
      SweepColumn(state_.SweepStartUs, answer.asked.tick_us, Timer1->interval(), state_.SweepX);
  PlotCanvas& canvas = ui_->Img_Velkor->Canvas();
  for (int32_t held = state_.SweepX; held < column; ++held) {
    DrawHeldColumn(canvas, held, state_.OldSample, state_.OldStatus);
  }
  // A sample due past the last column lies after the sweep's end, which comes without it.
  if (column <= kLastColumn) {
    DrawSampleColumn(canvas, column, state_.LastMeasured, state_.NewSample, state_.NewStatus,
                     answer.range);
    if (state_.NewStatus == ReadStatus::kMeasured) state_.LastMeasured = state_.NewSample;
    sweeps_->SampleDrawn(column, answer.read_start, answer.read_start_us, state_.NewSample,
                         state_.NewStatus, answer.asked.address, answer.range);
  }
  ui_->Img_Velkor->ColumnsDrawn(std::min(column, kLastColumn));
  // Only these columns changed.
  ui_->Img_Velkor->update(state_.SweepX, 0, column - state_.SweepX + 1, ui_->Img_Velkor->height());
  state_.OldSample = state_.NewSample;
  state_.OldStatus = state_.NewStatus;
  state_.OldAddress = answer.asked.address;
  state_.SweepX = column + 1;
  if (state_.SweepX > kLastColumn) Cmd_ResetClick();
}

// Counts what the bus still owes; once it owes nothing, a tick that came meanwhile is read.
void TForm1::AskBus(std::function<void()> work, std::function<void()> answered) {
  ++bus_jobs_;
  services_.bus->Run(std::move(work), [this, answered = std::move(answered)] {
    --bus_jobs_;
    answered();
    if (bus_jobs_ == 0 && std::exchange(tick_pending_, false)) AskRead(services_.sweep_now_us());
  });
}

void TForm1::BusWentIdle() {
  if (bus_jobs_ == 0 && !tick_pending_) emit BusIdle();
}

BusClocks TForm1::Clocks() const {
  return BusClocks{.sweep_now_us = services_.sweep_now_us, .now = services_.now};
}

// The window closes at once: what is queued for the bus is dropped, the job it runs finishes
// on its own, and the sweep is saved as it stands, within the bound closing has.
void TForm1::closeEvent(QCloseEvent* event) {
  const auto closed_at = std::chrono::steady_clock::now();
  services_.bus->Close();
  saves_ended_ = sweeps_->WindowClosing(closed_at);
  QWidget::closeEvent(event);
}

// The sweep counts its time from now; its first tick comes one interval later, once the
// start-up's checks are over.
void TForm1::StartTimer1() {
  state_.SweepStartUs = services_.sweep_now_us();
  if (!start_up_checks_) TicksFromNow();
}

// The bus thread keeps the running sweep's ticks from now on, up to the one of its last
// column; at once on the window's thread Timer1 gives them. The ticks whose time has passed
// are dropped, and the sweep passes their columns without a sample; the last one is kept, so
// that the sweep still ends. From "10 min" up, with the choice on, the bus thread also reads
// between the ticks; each grid's columns count their reads afresh.
void TForm1::TicksFromNow() {
  const int64_t interval_us = int64_t{Timer1->interval()} * 1000;
  const int64_t passed = std::min<int64_t>(
      (services_.sweep_now_us() - state_.SweepStartUs) / interval_us, kLastColumn + 1);
  if (passed > 0) {
    // Tick k falls in column k - 2.
    state_.SweepX = std::max(state_.SweepX, static_cast<int32_t>(passed - 1));
    sweeps_->Passed(state_.SweepX);
  }
  auto range = std::make_shared<ColumnRange>();
  const bool between = envelope_ && Timer1->interval() >= kReadsBetweenFromMs;
  TickGrid grid{.start_us = state_.SweepStartUs + passed * interval_us,
                .interval_us = interval_us,
                .ticks = kLastColumn + 2 - passed,
                .work = ReadAtTick(range),
                .between_us = between ? kBetweenReadsUs : 0,
                .between = between ? ReadBetween(range) : nullptr};
  if (!services_.bus->StartGrid(std::move(grid))) Timer1->start();
}

// Which address is read, and what the box's text will give at the next Reset.
void TForm1::UpdateAddressToolTip() {
  const QStringList lines =
      AddressToolTipLines(address_text_, ui_->Edi_VelkorAdr->text().toStdString());
  QStringList escaped;
  for (const QString& line : lines) escaped << line.toHtmlEscaped();
  ui_->Edi_VelkorAdr->setToolTip("<p style='white-space:pre'>" + escaped.join("<br>") + "</p>");
  ui_->Edi_VelkorAdr->setAccessibleDescription(lines.join('\n'));
}

// Without a cursor the plot says when its first column comes, or what its newest shows.
QString TForm1::PlotState(const QDateTime& now) const {
  if (start_up_checks_) return kSearching;
  const int newest = state_.SweepX - 1;
  if (newest < 0) {
    const auto lines = PlotToolTipLines(sweeps_->Record(), 0, Timer1->interval(), now);
    return lines.empty() ? QString() : lines.front().text;
  }
  return "Neueste " +
         PlotColumnText(sweeps_->Record(), std::min(newest, kLastColumn), Timer1->interval(), now);
}

// The labels keep "hh:mm:ss"; their tooltips give the date and how far off it is.
void TForm1::UpdateTimeToolTips(const QDateTime& now) {
  if (!sweep_start_) return;
  for (const auto& [label, at] :
       {std::pair{ui_->Lbl_Start, *sweep_start_}, std::pair{ui_->Lbl_End, *sweep_end_}}) {
    const QString text = FullDateTime(at) + ", " + FromNow(at, now);
    label->setToolTip(text);
    label->setAccessibleDescription(text);
  }
}

void TForm1::Describe() {
  UpdateTimeToolTips(services_.now());
  ui_->Img_Velkor->Describe();
}

// A time's tooltip says how far off it is when it is shown, not when it was last made.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && (watched == ui_->Lbl_Start || watched == ui_->Lbl_End)) {
    UpdateTimeToolTips(services_.now());
  }
  return QWidget::eventFilter(watched, event);
}

// The plot's focus frame lies just outside it, where nothing else is drawn.
void TForm1::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  const PlotImage* plot = ui_->Img_Velkor;
  if (!plot->hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  painter.drawRect(QRectF(plot->geometry()).adjusted(-1, -1, 1, 1));
}

int TForm1::SelectedTimeWindow() const {
  const QList<QListWidgetItem*> selected = ui_->ListBox1->selectedItems();
  return selected.isEmpty() ? -1 : ui_->ListBox1->row(selected.first());
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitOuterFrame();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitOuterFrame();
}

// The layout's size is the outer frame's. Once the platform reports a frame, the client area
// gives up the frame's share, but never so much that a control is cut off.
void TForm1::FitOuterFrame() {
  if (outer_frame_fitted_) return;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isNull()) return;
  outer_frame_fitted_ = true;
  const QRect controls = childrenRect();
  setMinimumSize(controls.right() + 1, controls.bottom() + 1);
  resize((kOuterSize - frame).expandedTo(minimumSize()));
}
