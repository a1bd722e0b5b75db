#include "platform/application.h"

#include <filesystem>

Application::Application(int& argc, char** argv) : m_application(argc, argv) {
  NameApplicationAfterProgramFile();
}

Application::~Application() = default;

int Application::Run() {
  return InitInstance() ? QApplication::exec() : 0;
}

std::string ProgramName(const std::string& programFile) {
  return std::filesystem::path(programFile).stem().string();
}

void NameApplicationAfterProgramFile() {
  QCoreApplication::setApplicationName(QString::fromStdString(
      ProgramName(QCoreApplication::applicationFilePath().toStdString())));
}

void NameApplication(const std::string& name) {
  QCoreApplication::setApplicationName(QString::fromStdString(name));
}

std::string ApplicationName() { return QCoreApplication::applicationName().toStdString(); }
