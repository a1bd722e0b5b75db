#include "app/vellora_app.h"

int main(int argc, char** argv) {
  CVelloraApp application(argc, argv);
  return application.Run();
}
