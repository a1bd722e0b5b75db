#ifndef VELLORA_PLATFORM_APPLICATION_H
#define VELLORA_PLATFORM_APPLICATION_H

#include <string>

#include "platform/guarded_call.h"

// The application object: there is one, made by main(). It sets up the
// window system, names the application after its program file and then
// hands over to InitInstance, which runs the program's windows. An
// exception out of an event handler is told in a message, not fatal.
class Application {
 public:
  Application(int& argc, char** argv);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs InitInstance; the program's exit status.
  int Run();

 protected:
  // Shows the program's windows and returns when they are closed. Returning
  // false ends the program.
  virtual bool InitInstance() = 0;

 private:
  GuardedApplication m_application;
};

// The program file's name without its extension: "vellora" for
// /usr/bin/vellora, "Vellora" for C:/Tools/Vellora.exe.
std::string ProgramName(const std::string& programFile);

// Names the running application after its program file; the Application
// object does this itself.
void NameApplicationAfterProgramFile();

// Names the running application as its users know it, over the program
// file's name.
void NameApplication(const std::string& name);

// The running application's name: the caption of its message boxes.
std::string ApplicationName();

#endif
