#include "app/settings_file_messages.h"

#include <cstring>

#include "app/main_window_template.h"
#include "app_test_support.h"
#include "platform/application.h"

TEST(SettingsFileMessages, ASaveThatFailsGivesTheFullPathAndTheSystemsReason) {
  ScratchFolder scratch;
  CurrentFolder inScratch(scratch.Path());
  fs::create_directory("defaults.ini");
  const std::string previous = ApplicationName();
  NameApplication(kApplicationName);
  QWidget owner;
  MessageCatcher messages;
  EXPECT_FALSE(SaveSettingsOrTell(&owner, ConversionSettings(), "defaults.ini"));
  NameApplication(previous);
  ASSERT_EQ(messages.Messages().size(), 1u);
  const SeenMessage& seen = messages.Messages()[0];
  EXPECT_EQ(seen.caption, "Vellora");
  const std::string full = fs::canonical(scratch.Path()).string() + "/defaults.ini";
  EXPECT_NE(seen.text.find(full + ":"), std::string::npos) << seen.text;
  EXPECT_NE(seen.text.find(std::strerror(EISDIR)), std::string::npos) << seen.text;
}
