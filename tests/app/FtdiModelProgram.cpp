// The program as main runs it, for tests and screenshots only: as the port library starts, the
// FT232R model stands in for libftdi, with one chip, ftdi:A10K7Q3D, on the demo converter
// board, its clock in real time. $VELKOR_FTDI_MODEL names the scratch folder for its device
// tree; its events go to events.log there as they happen. The shipped program has no model.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FtdiModel.h"
#include "Interface.h"
#include "PortLibrary.h"
#include "Recorder.h"

int main(int argc, char* argv[]) {
  WindowServices services = DesktopServices();
  services.ports.begin = [begin = services.ports.begin] {
    std::shared_ptr<hardware::PortLibrary> library = begin();
    if (const char* root = std::getenv("VELKOR_FTDI_MODEL")) {
      // Never destroyed: the process ends with the bus thread's hand-back of the chip logged,
      // and the port library, which ends after it, still calls the model.
      auto* model = new fake::FtdiModel(nullptr, root);
      model->LogTo(std::filesystem::path(root) / "events.log");
      model->Plug({.tty = "ttyUSB0", .board = sim::MakeDemoInterface().release()});
    }
    return library;
  };
  return RunRecorder(argc, argv, services);
}
