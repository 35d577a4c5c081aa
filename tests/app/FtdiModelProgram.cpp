// Linked with the program's own main, for tests and screenshots only: before main runs, the
// FT232R model stands in for libftdi, with one chip, ftdi:A10K7Q3D, on the demo converter
// board, its clock in real time. $VELKOR_FTDI_MODEL names the scratch folder for its device
// tree; its events go to events.log there as they happen. The shipped program has no model.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FtdiModel.h"
#include "Interface.h"

namespace {

// Never destroyed: the process ends with the bus thread's hand-back of the chip logged, and a
// model that went before the port library's own state would leave it nothing to call.
fake::FtdiModel* const kModel = [] {
  const char* root = std::getenv("VELKOR_FTDI_MODEL");
  if (root == nullptr) return static_cast<fake::FtdiModel*>(nullptr);
  auto* model = new fake::FtdiModel(nullptr, root);
  model->LogTo(std::filesystem::path(root) / "events.log");
  static const std::unique_ptr<sim::Interface> board = sim::MakeDemoInterface();
  model->Plug({.tty = "ttyUSB0", .board = board.get()});
  return model;
}();

}  // namespace
