/*
 * Sends calls by name through a dispatcher holding the launcher's command table and checks the
 * outcome, the error kind and what reached the fake platform. The fixture's `call` goes straight
 * to `dispatch`, while one test enters through `run_bridge_call` with raw JSON text to see the
 * reply as the page would get it. The last test leaves the dispatcher out and covers event names
 * and the payloads that report how a job ended. Success, failure text, kind and place thus have to
 * come out consistently in both replies and events.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include "app/command_table.hpp"
#include "commands/bridge_call.hpp"
#include "commands/dispatcher_commands.hpp"
#include "support/fake_platform.hpp"
#include "support/recording_event_sink.hpp"

namespace frostmarch {
namespace {

// Members are initialised in the order they are declared, and `workers` and `context` are built
// from the ones above them, so the order must stay. Each test gets a fresh fixture, so a pause
// flag or an opened address does not carry over.
class DispatcherTest : public ::testing::Test {
 protected:
  testing::FakePlatform platform;
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  std::shared_ptr<EventSink> events = std::make_shared<testing::RecordingEventSink>();
  Workers workers{platform, state};
  CommandContext context{platform, events, state, workers};
  Dispatcher dispatcher{launcher_commands()};

  // Leaving out `args` sends an empty object; a test that wants JSON null has to pass nullptr.
  Reply call(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    return dispatcher.dispatch(name, args, context);
  }
};

TEST_F(DispatcherTest, UnknownOrMiscasedNamesAreNotHandled) {
  // Names are matched exactly: a different case or a trailing space is enough to miss. The error
  // quotes the name as it came, so the empty one gives two spaces in a row.
  for (const char* name : {"apply_game_settingz", "IS_LAUNCHER_DEV", "Is_launcher_dev", "is_launcher_dev ", ""}) {
    auto reply = call(name);
    ASSERT_FALSE(reply.outcome) << name;
    EXPECT_EQ(reply.outcome.error(), "command " + std::string(name) + " not found");
    EXPECT_EQ(reply.outcome.error_kind(), ErrorKind::InvalidCall);
  }
}

TEST_F(DispatcherTest, IsLauncherDevIsAlwaysFalse) {
  for (int i = 0; i < 3; ++i) {
    // A key the command does not know is no error.
    auto reply = call("is_launcher_dev", {{"ignored", 1}});
    ASSERT_TRUE(reply.outcome);
    EXPECT_EQ(*reply.outcome, false);
  }
}

TEST_F(DispatcherTest, PauseSetsTheSharedFlag) {
  // Null arguments are accepted here because this command requires no key.
  auto reply = call("pause_client_download", nullptr);
  ASSERT_TRUE(reply.outcome);
  EXPECT_TRUE(reply.outcome->is_null());
  EXPECT_TRUE(state->pause_flag->load());
}

TEST_F(DispatcherTest, BadArgumentsNameTheCommandAndKeyAndRunNothing) {
  struct Case {
    nlohmann::json args;
    const char* error;
  };
  // Null arguments count as an empty object and report the key as missing, whereas a key that is
  // present with a null value is reported as a wrong type.
  const Case cases[] = {
      {nlohmann::json::object(),
       "invalid args `url` for command `open_browser_url`: command open_browser_url missing required key url"},
      {nullptr, "invalid args `url` for command `open_browser_url`: command open_browser_url missing required key url"},
      {{{"url", 5}}, "invalid args `url` for command `open_browser_url`: invalid type: integer `5`, expected a string"},
      {{{"url", nullptr}}, "invalid args `url` for command `open_browser_url`: invalid type: null, expected a string"},
      {{{"url", {"https://a.example/"}}},
       "invalid args `url` for command `open_browser_url`: invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    auto reply = call("open_browser_url", c.args);
    ASSERT_FALSE(reply.outcome) << c.args;
    EXPECT_EQ(reply.outcome.error(), c.error);
    EXPECT_EQ(reply.outcome.error_kind(), ErrorKind::InvalidCall);
    // `fit` must give the same text as the full call, so arguments can be checked without running
    // the handler.
    EXPECT_EQ(dispatcher.fit("open_browser_url", c.args).error(), c.error);
  }
  EXPECT_TRUE(platform.opened_urls().empty());
}

TEST_F(DispatcherTest, OpenBrowserUrlAcceptsOnlyWebAddresses) {
  struct Case {
    const char* url;
    const char* opened;  // nullptr: refused with "Invalid URL"
  };
  const Case cases[] = {
      {"  https://frostmarch.example/ \t\n", "https://frostmarch.example/"},
      {"http://", "http://"},
      {"https://a.example/?x=1&y=2|rm -rf /", "https://a.example/?x=1&y=2|rm -rf /"},
      {"HTTPS://frostmarch.example/", nullptr},
      {"ftp://frostmarch.example/", nullptr},
      {"mailto:gm@frostmarch.example", nullptr},
      {"file:///etc/passwd", nullptr},
      {" ", nullptr},
      {"javascript:alert(1)", nullptr},
  };
  for (const auto& c : cases) {
    auto reply = call("open_browser_url", {{"url", c.url}});
    if (c.opened) {
      EXPECT_TRUE(reply.outcome) << c.url;
      EXPECT_EQ(platform.opened_urls().back(), c.opened);
    } else {
      ASSERT_FALSE(reply.outcome) << c.url;
      EXPECT_EQ(reply.outcome.error(), "Invalid URL");
      EXPECT_EQ(reply.outcome.error_kind(), ErrorKind::InvalidCall);
    }
  }
  // Three rows are accepted, so a fourth entry would mean that a refused address was opened all
  // the same.
  EXPECT_EQ(platform.opened_urls().size(), 3u);
}

TEST_F(DispatcherTest, HandlerFailureTextPassesUnchangedAndNextCallIsServed) {
  // The fake keeps failing from here on, so the call after it is one that opens nothing.
  platform.open_outcome = make_error("No application is registered as handling this file");
  auto failed = call("open_browser_url", {{"url", "https://a.example/"}});
  ASSERT_FALSE(failed.outcome);
  EXPECT_EQ(failed.outcome.error(), "No application is registered as handling this file");
  EXPECT_TRUE(call("is_launcher_dev").outcome);
}

TEST_F(DispatcherTest, AFailedCallsReplyNamesItsKindBesideTheText) {
  // Replaces the whole table with a single command that fails as paused, so the other launcher
  // commands are unknown in this test.
  dispatcher = Dispatcher({{"paused_work", {}, [](const CommandContext&, const CommandArgs&) -> Result<nlohmann::json> {
                              return make_error("Paused by user", ErrorKind::Paused);
                            }}});
  struct Case {
    const char* call;
    nlohmann::json reply;
  };
  const Case cases[] = {
      {R"({"cmd":"paused_work"})", {{"ok", false}, {"error", "Paused by user"}, {"kind", "paused"}}},
      {R"({"cmd":"no_such_command"})",
       {{"ok", false}, {"error", "command no_such_command not found"}, {"kind", "invalid-call"}}},
      {R"({"cmd":5})", {{"ok", false}, {"error", "invalid bridge call: `cmd` must be a string"}, {"kind", "invalid-call"}}},
  };
  // Compared as JSON values, so the order of keys in the reply does not matter.
  for (const auto& c : cases) EXPECT_EQ(run_bridge_call(dispatcher, context, c.call).to_json(), c.reply) << c.call;
}

TEST(EventSink, EmitChecksTheNameAndBuildsFinalPayloads) {
  testing::RecordingEventSink sink;
  EXPECT_TRUE(emit_event(sink, "patch-install-done", done_payload(Status{})).ok());
  EXPECT_TRUE(emit_event(sink, "a/b:c_d-1", 1).ok());
  // The name accepted above shows that letters, digits and `/`, `:`, `_`, `-` may be used; an
  // empty name, a space, a dot or a non-ASCII byte is refused.
  for (const char* bad : {"", "with space", "emoji-\xF0\x9F\x98\x80", "dot.name"}) {
    EXPECT_FALSE(emit_event(sink, bad, 1).ok()) << bad;
  }
  auto events = sink.events();
  // Refused names must not reach the sink, so only the two accepted events are there. The
  // assertion also guards the indexing below.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload.dump(), "[true,null]");
  EXPECT_EQ(done_payload(Status(paused_by_user())).dump(), R"([false,"Paused by user","paused"])");
  // The place a failure is about follows its kind.
  const Status refused = at_place(make_error("Permission denied", ErrorKind::NoPermission), "/games/wow/Wow.exe");
  EXPECT_EQ(done_payload(refused).dump(), R"([false,"Permission denied","no-permission","/games/wow/Wow.exe"])");
  // The reply has the same parts under named keys. `place` appears only when the failure has one,
  // which is why the paused reply in the test above lacks it.
  EXPECT_EQ(Reply(Result<nlohmann::json>(refused.failure())).to_json(),
            (nlohmann::json{{"ok", false}, {"error", "Permission denied"}, {"kind", "no-permission"}, {"place", "/games/wow/Wow.exe"}}));
}

}  // namespace
}  // namespace frostmarch
