// The value texts answer alike when the process runs under a locale whose
// decimal separator is a comma, as the controller does with the user's locale.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "ValueTextFixture.h"

namespace {

// Every answer the tables give for the texts of every parameter and the edge cases.
std::vector<double> allAnswers() {
  std::vector<double> answers;
  forEachText([&](uint16_t id, int, const char* text) {
    bool ok = false;
    answers.push_back(prmTable::prmValue(id, text, ok));
    answers.push_back(ok);
  });
  for (const ValueCase& c : kValueEdgeCases) {
    bool ok = false;
    answers.push_back(prmTable::prmValue(parameterId(c.key), c.input, ok));
    answers.push_back(ok);
  }
  for (const NumberCase& c : kNumberCases) {
    bool isNumber = false;
    answers.push_back(prmTable::cnv2Val(c.text, isNumber));
    answers.push_back(isNumber);
  }
  return answers;
}

// Switches the C and C++ locales to the first one found with a decimal comma;
// restores both afterwards.
class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    inCLocale_ = allAnswers();
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8",
                             "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8"}) {
      try {
        std::locale::global(std::locale(name));
      } catch (const std::runtime_error&) {
        continue;
      }
      std::setlocale(LC_ALL, name);
      if (*std::localeconv()->decimal_point == ',') return;
      restore();
    }
    GTEST_SKIP() << "no locale with a decimal comma (scripts/setup makes de_DE.UTF-8)";
  }

  void TearDown() override { restore(); }

  void restore() {
    std::locale::global(saved_);
    std::setlocale(LC_ALL, savedC_.c_str());
  }

  std::vector<double> inCLocale_;

 private:
  std::locale saved_;
  std::string savedC_ = std::setlocale(LC_ALL, nullptr);
};

TEST_F(CommaLocale, GivesTheSameAnswersAsTheCLocale) {
  ASSERT_EQ(std::stod("0.5"), 0.0) << "the locale's decimal comma is not in effect";
  const std::vector<double> answers = allAnswers();
  ASSERT_EQ(answers.size(), inCLocale_.size());
  for (size_t i = 0; i < answers.size(); ++i) {
    // NaN never occurs: every text and case reads as a number, infinity or nothing.
    EXPECT_EQ(answers[i], inCLocale_[i]) << "answer " << i;
  }
}

TEST_F(CommaLocale, EdgeCasesHoldWithADecimalComma) {
  for (const ValueCase& c : kValueEdgeCases) {
    bool ok = !c.ok;
    EXPECT_EQ(prmTable::prmValue(parameterId(c.key), c.input, ok), c.value)
        << c.key << " " << c.input;
    EXPECT_EQ(ok, c.ok) << c.key << " " << c.input;
  }
}

}  // namespace
