// What a launcher showing its page in a browser window tells the player when no page has come, and
// how long it waits for one.
#include "shell/web/no_page_notice.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace frostmarch {
namespace {

using std::chrono::seconds;
using ::testing::HasSubstr;
using ::testing::Not;

// The two texts differ only in the download hint. A missing runtime adds it, while the address and
// the time limit are given either way.
TEST(NoPageNotice, GivesTheAddressAndSaysHowToGetTheRuntimeWhenItIsMissing) {
  const std::string address = "http://127.0.0.1:50123/__session?code=abc";
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "runtime missing" : "runtime present");
    // 120 seconds must read as "2 minutes"; the last test of this file passes 20 and expects "20
    // seconds".
    const auto text = no_page_advice(address, missing, {.first_connection = seconds(120)});
    EXPECT_THAT(text, HasSubstr("Open this address in your web browser to use the launcher:\n" + address + "\n"));
    EXPECT_THAT(text, HasSubstr("The launcher ends if no page has opened 2 minutes after its start."));
    const auto runtime = HasSubstr(std::string("Install the runtime from ") + kWebView2DownloadAddress);
    if (missing) {
      EXPECT_THAT(text, runtime);
    } else {
      EXPECT_THAT(text, Not(runtime));
    }
  }
}

TEST(NoPageNotice, ATestMayShortenTheWaitForTheFirstPage) {
  // Empty means the variable is not set at all, which is a different case from "" below. Zero, a
  // negative number, trailing text as in "20s" and "" all fall back to 120 seconds.
  const struct {
    std::optional<std::string> variable;
    seconds give_up;
  } cases[] = {
      {std::nullopt, seconds(120)}, {"20", seconds(20)}, {"0", seconds(120)},
      {"-5", seconds(120)},         {"20s", seconds(120)}, {"", seconds(120)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("unset"));
    testing::FakePlatform platform;
    if (c.variable) platform.env[kGiveUpSecondsVariable] = *c.variable;
    const auto times = browser_window_times(platform);
    EXPECT_EQ(times.first_connection, c.give_up);
    // The variable moves only the wait for the first page. The time of the notice itself must stay
    // at its default.
    EXPECT_EQ(times.no_page_notice, PageWatch::Times{}.no_page_notice);
  }
  EXPECT_THAT(no_page_give_up_text("http://127.0.0.1:50123/", {.first_connection = seconds(20)}),
              HasSubstr("no page of the launcher at http://127.0.0.1:50123/ opened within 20 seconds"));
}

}  // namespace
}  // namespace frostmarch
