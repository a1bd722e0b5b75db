#ifndef VELLORA_APP_VELLORA_APP_H
#define VELLORA_APP_VELLORA_APP_H

#include "platform/application.h"

// The application: shows the main window until it is closed, then ends.
class CVelloraApp : public Application {
 public:
  using Application::Application;

 protected:
  bool InitInstance() override;
};

#endif
