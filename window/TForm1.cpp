#include "TForm1.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <utility>

#include "ConverterAddress.h"
#include "PlotColumns.h"
#include "PortMenu.h"
#include "PortStatus.h"
#include "RecorderFont.h"
#include "SweepColumns.h"
#include "TimeWindowTable.h"
#include "ui_TForm1.h"

namespace {

constexpr uint8_t ControlByte = 0x44;
constexpr uint8_t kAnalogOutput = 255;
constexpr QPoint kOuterPos(192, 107);
constexpr QSize kOuterSize(561, 340);
const char kNoInterface[] = "Kein Interface an COM1 und COM2";
const char kClockFormat[] = "hh:mm:ss";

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
      Timer1(new QTimer(this)) {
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
  sweeps_ = std::make_unique<SweepSaving>(this, ui_->Img_Velkor, services_);

  // A precise timer keeps its ticks on the grid set when it was started, so ticks on time
  // step one column each; a late one lands in the column of its own time.
  Timer1->setObjectName("Timer1");
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(kDefaultIntervalMs);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  StartTimer1();

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  const uint64_t search = port_status_->Mark();
  const uint8_t port = I2C_FindPort(0);
  PortChecked(1, search);
  if (port != 1) PortChecked(2, search);
  if (port == 0) {
    services_.show_message(this, kNoInterface, port_status_->SearchReasons(search));
  } else if (port == 1) {
    ui_->RaB_Com1->setChecked(true);
  } else if (port == 2) {
    ui_->RaB_Com2->setChecked(true);
  }
  Cmd_ResetClick();
}

void TForm1::RaB_Com1Click() {
  const uint64_t since = port_status_->Mark();
  I2C_FindPort(1);
  PortChecked(1, since);
}

void TForm1::RaB_Com2Click() {
  const uint64_t since = port_status_->Mark();
  I2C_FindPort(2);
  PortChecked(2, since);
}

void TForm1::PortChecked(int port, uint64_t since) {
  port_status_->Checked(port, since, I2C_PortError[static_cast<uint8_t>(port)]);
  port_menu_->UpdateToolTips();
}

// From the port's menu: an unchecked button is checked, which tests the port through its
// handler; the checked one is tested anew.
void TForm1::TestPort(int port) {
  QRadioButton* button = port == 1 ? ui_->RaB_Com1 : ui_->RaB_Com2;
  if (!button->isChecked()) {
    button->setChecked(true);
  } else if (port == 1) {
    RaB_Com1Click();
  } else {
    RaB_Com2Click();
  }
}

void TForm1::Cmd_ResetClick() {
  sweeps_->SweepEnded();
  state_.ConverterAddr = ConverterAddressFromText(ui_->Edi_VelkorAdr->text().toStdString());
  Timer1->stop();
  state_.SweepX = -1;
  PlotImage* image = ui_->Img_Velkor;
  image->Canvas().FillRect(0, 0, image->width(), image->height());
  image->update();
  Timer1->setInterval(TimeWindowInterval(SelectedTimeWindow()));

  // The end is a real instant, shown in local time, so it stays right across a clock change.
  const QDateTime now = services_.now();
  sweeps_->SweepStarted(now);
  SetCaption(ui_->Lbl_Start, now.toString(kClockFormat));
  const qint64 sweep_ms = qint64{Timer1->interval()} * kLastColumn;
  SetCaption(ui_->Lbl_End, now.addMSecs(sweep_ms).toString(kClockFormat));
  StartTimer1();
}

void TForm1::Timer1Timer() {
  // The tick's time is when it comes. A read that outlasts the interval makes the next tick
  // come late, and so moves that one on.
  const int64_t tick_us = services_.sweep_now_us();
  const QDateTime read_start = services_.now();
  state_.NewSample =
      PCF8591_Read4(static_cast<uint8_t>(state_.ConverterAddr & 0xFF), ControlByte, kAnalogOutput);
  const int32_t column =
      SweepColumn(state_.SweepStartUs, tick_us, Timer1->interval(), state_.SweepX);
  PlotCanvas& canvas = ui_->Img_Velkor->Canvas();
  for (int32_t held = state_.SweepX; held < column; ++held) {
    DrawHeldColumn(canvas, held, state_.OldSample);
  }
  // A sample due past the last column lies after the sweep's end, which comes without it.
  if (column <= kLastColumn) {
    DrawSampleColumn(canvas, column, state_.OldSample, state_.NewSample);
    sweeps_->SampleDrawn(column, read_start, state_.NewSample);
  }
  // Only these columns changed.
  ui_->Img_Velkor->update(state_.SweepX, 0, column - state_.SweepX + 1, ui_->Img_Velkor->height());
  state_.OldSample = state_.NewSample;
  state_.SweepX = column + 1;
  if (state_.SweepX > kLastColumn) Cmd_ResetClick();
}

void TForm1::closeEvent(QCloseEvent* event) {
  sweeps_->WindowClosing();
  QWidget::closeEvent(event);
}

// The sweep counts its time from now; Timer1's first tick comes one interval later.
void TForm1::StartTimer1() {
  state_.SweepStartUs = services_.sweep_now_us();
  Timer1->start();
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
