#ifndef VELLORA_SETTINGS_SETTING_CHOICES_H
#define VELLORA_SETTINGS_SETTING_CHOICES_H

#include <array>
#include <optional>
#include <string>

#include "engine/page_choices.h"

// The words a choice setting takes in the settings file, on --set and on the
// command line, each with the value it stands for. The one place where a
// word becomes a value and back: the file, --set, the options and the window
// all read through ParseChoice, and every save writes ChoiceWord.
template <typename Choice>
struct ChoiceWordOf {
  Choice value;
  const char* word;
};

inline constexpr std::array<ChoiceWordOf<SpreadHandling>, 3> kSpreadsWords = {{
    {SpreadHandling::kRotate, "rotate"},
    {SpreadHandling::kSplit, "split"},
    {SpreadHandling::kBoth, "both"},
}};

inline constexpr std::array<ChoiceWordOf<LevelsMode>, 2> kLevelsWords = {{
    {LevelsMode::kOff, "off"},
    {LevelsMode::kAuto, "auto"},
}};

inline constexpr std::array<ChoiceWordOf<TrimMode>, 2> kTrimWords = {{
    {TrimMode::kExact, "exact"},
    {TrimMode::kTolerant, "tolerant"},
}};

// The words of each choice, found by its type.
constexpr const auto& ChoiceWords(SpreadHandling) { return kSpreadsWords; }
constexpr const auto& ChoiceWords(LevelsMode) { return kLevelsWords; }
constexpr const auto& ChoiceWords(TrimMode) { return kTrimWords; }

// The value `word` stands for (case counts), or nothing.
template <typename Choice>
std::optional<Choice> ParseChoice(const std::string& word) {
  for (const auto& choice : ChoiceWords(Choice{})) {
    if (word == choice.word) return choice.value;
  }
  return std::nullopt;
}

// The word the settings file holds for `value`.
template <typename Choice>
const char* ChoiceWord(Choice value) {
  for (const auto& choice : ChoiceWords(Choice{})) {
    if (choice.value == value) return choice.word;
  }
  return ChoiceWords(Choice{}).front().word;
}

// Every word of the choice joined by `separator`: "rotate|split|both".
template <typename Choice>
std::string ChoiceWordsJoined(const char* separator) {
  std::string text;
  for (const auto& choice : ChoiceWords(Choice{})) {
    if (!text.empty()) text += separator;
    text += choice.word;
  }
  return text;
}

// Every word of the choice joined for a message: "rotate, split or both".
template <typename Choice>
std::string ChoiceWordsText() {
  const auto& words = ChoiceWords(Choice{});
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 < words.size() ? ", " : " or ";
    text += words[i].word;
  }
  return text;
}

#endif
