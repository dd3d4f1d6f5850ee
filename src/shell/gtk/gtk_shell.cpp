#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/assets.hpp"
#include "build_config.hpp"
#include "config/game_folder.hpp"
#include "shell/gtk/gtk_platform.hpp"
#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/single_window.hpp"
#include "shell/gtk/ui_event_queue.hpp"
#include "shell/gtk/window_state.hpp"
#include "shell/host/launcher_host.hpp"
#include "shell/host/navigation_policy.hpp"

namespace frostmarch {

// Generated from launcher-icon.png at build time.
std::span<const EmbeddedFile> launcher_icon_files();

namespace {

constexpr const char* kMessageHandler = "frostmarch";
// The window's label in the window state store.
constexpr const char* kWindowLabel = "main";
// Logical pixels: the size when not maximised, which the window is the first time, and the least.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 360;

std::string to_script_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void run_script(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Runs `work` on the GTK main loop's thread: at once when called there, soon otherwise.
void run_on_ui_thread(std::function<void()> work) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer task) -> gboolean {
        (*static_cast<std::function<void()>*>(task))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer task) { delete static_cast<std::function<void()>*>(task); });
}

// A second launcher on a folder whose window could not be brought forward says so and ends.
void tell_already_open(const std::string& title) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                             "The launcher is already open.");
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

GdkPixbuf* load_icon() {
  auto png = AssetTable(launcher_icon_files()).lookup("/launcher-icon.png");
  if (!png || !png->ok()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>((*png)->data()), (*png)->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon != nullptr) g_object_ref(icon);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace

struct GtkShell::Impl {
  std::vector<CommandSpec> commands;  // until the host takes them
  bool external_open = false;
  StartupHook startup_hook;
  std::vector<std::string> page_scripts;
  std::string bridge_script;  // window.frostmarch over the web view's message handler

  std::unique_ptr<GtkPlatform> platform;
  std::unique_ptr<SingleWindow> single_window;  // the folder's one launcher window is this one
  std::shared_ptr<UiEventQueue> events;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<WindowStateTracker> window_state;
  bool keep_window_state = false;
  std::optional<LauncherHost> host;  // last: its calls and jobs end before what they use goes away

  Status open_main_window();
  WebKitWebView* create_web_view();
  void handle_call(const std::string& call_text);
  // The web view shows the launcher's own page (not a document it was steered to).
  bool showing_page() const;

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  void remember_window_state() const;
  static void on_destroy(GtkWidget*, gpointer self);
};

GtkShell::GtkShell(std::vector<CommandSpec> commands) : impl_(std::make_unique<Impl>()) {
  impl_->commands = std::move(commands);
}
GtkShell::~GtkShell() = default;

void GtkShell::enable_external_open() { impl_->external_open = true; }

void GtkShell::set_startup_hook(StartupHook hook) { impl_->startup_hook = std::move(hook); }

void GtkShell::add_page_script(std::string script) { impl_->page_scripts.push_back(std::move(script)); }

Status GtkShell::enable_window_state() {
  if (impl_->window_state == nullptr) return make_error("there is no window to keep the state of");
  impl_->keep_window_state = true;
  return {};
}

Status GtkShell::run() {
  if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display (is DISPLAY set?)");

  auto bridge = LauncherHost::bridge_script("/window-bridge.js");
  if (!bridge) return std::move(bridge).take_error();
  impl_->bridge_script = std::move(bridge).value();

  impl_->platform = std::make_unique<GtkPlatform>();
  if (auto folder = locate_game_folder(*impl_->platform)) {
    auto [outcome, claim] = SingleWindow::claim(*folder, build::kAppId, [impl = impl_.get()] {
      if (impl->window != nullptr) gtk_window_present(impl->window);
    });
    if (outcome == SingleWindow::Outcome::Forwarded) return {};
    if (outcome == SingleWindow::Outcome::AlreadyOpen) {
      tell_already_open(build::kProductName);
      return {};
    }
    impl_->single_window = std::move(claim);
  }
  impl_->events = UiEventQueue::create([impl = impl_.get()](const std::string& records) {
    if (impl->showing_page()) {
      run_script(impl->view, "window.__frostmarch_native && window.__frostmarch_native.deliver(" + records + ");");
    }
  });
  impl_->host.emplace(std::move(impl_->commands), *impl_->platform, impl_->events);

  if (auto opened = impl_->open_main_window(); !opened) return opened;
  if (impl_->startup_hook) (void)impl_->startup_hook(*this);
  gtk_main();
  // The window is gone: the calls under way end, the jobs are asked to stop, and both are waited for.
  impl_->host->stop();
  return {};
}

WebKitWebView* GtkShell::Impl::create_web_view() {
  // The web view's storage and cache live in per-user folders named after the application.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + build::kAppId;
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + build::kAppId;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_page_scheme(context, host->page());

  // The bridge and the page's extra scripts reach the page's own documents only.
  const std::string page_pattern = std::string(kPageOrigin) + "/*";
  const gchar* const page_only[] = {page_pattern.c_str(), nullptr};
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* bridge = webkit_user_script_new(bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page_only, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  for (const std::string& text : page_scripts) {
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, page_only, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(content, (std::string("script-message-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // Ctrl + wheel is the one zoom gesture of a desktop web view; the page keeps its scale.
  g_signal_connect(view, "scroll-event", G_CALLBACK(+[](GtkWidget*, GdkEventScroll* event, gpointer) -> gboolean {
                     return (event->state & GDK_CONTROL_MASK) != 0;
                   }),
                   nullptr);
  return view;
}

Status GtkShell::Impl::open_main_window() {
  window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (window == nullptr) return make_error("cannot create the main window");
  gtk_window_set_title(window, build::kProductName);
  gtk_window_set_default_size(window, kWidth, kHeight);
  GdkGeometry limits{};
  limits.min_width = kMinWidth;
  limits.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  if (GdkPixbuf* icon = load_icon()) {
    gtk_window_set_icon(window, icon);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  // The size, place and maximised state the player left the window in, when there are any.
  const auto saved = load_window_state(window_state_file(build::kAppId), kWindowLabel);
  if (saved) restore_window_geometry(window, *saved, kMinWidth, kMinHeight);
  window_state = std::make_unique<WindowStateTracker>(window);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

  view = create_web_view();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, (std::string(kPageOrigin) + "/index.html").c_str());

  if (!saved || saved->maximized) gtk_window_maximize(window);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return {};
}

void GtkShell::Impl::handle_call(const std::string& call_text) {
  const auto call = nlohmann::json::parse(call_text, nullptr, false);
  if (!call.is_object() || !call.contains("id") || !call["id"].is_number_unsigned()) return;
  const std::string id = std::to_string(call["id"].get<std::uint64_t>());
  host->submit(call_text, [this, id](const Reply& reply) {
    std::string settle = "window.__frostmarch_native.settle(" + id + ", " + to_script_json(reply.to_json()) + ");";
    // The web view belongs to the UI thread; a page that has gone meanwhile gets no reply.
    run_on_ui_thread([this, settle = std::move(settle), exit_status = reply.exit_status,
                      minimise = reply.minimise_window] {
      if (showing_page()) run_script(view, settle);
      if (minimise && window != nullptr) gtk_window_iconify(window);
      // A finished self-update, or the game started for a player who closes the launcher then:
      // this one ends, and its window opens where it was next time.
      if (exit_status) {
        remember_window_state();
        platform->exit_process(*exit_status);
      }
    });
  });
}

bool GtkShell::Impl::showing_page() const {
  const gchar* address = view == nullptr ? nullptr : webkit_web_view_get_uri(view);
  return address != nullptr && is_page_address(address, kPageOrigin);
}

void GtkShell::Impl::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  // Any document can post to the handler; only the launcher's own page may run commands.
  if (!impl->showing_page()) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  const std::string call(text);
  g_free(text);
  // The command runs on a worker unless it is quick; the UI thread never waits for it.
  impl->handle_call(call);
}

gboolean GtkShell::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* impl = static_cast<Impl*>(self);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                          webkit_navigation_action_is_user_gesture(action);
  const Navigation navigation{address, link_click && impl->external_open,
                              type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION};
  switch (decide_navigation(navigation, kPageOrigin)) {
    case NavigationVerdict::Follow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::OpenInSystemBrowser:
      (void)impl->platform->open_url(address);
      webkit_policy_decision_ignore(decision);
      break;
    case NavigationVerdict::Cancel:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

void GtkShell::Impl::remember_window_state() const {
  if (keep_window_state) (void)save_window_state(window_state_file(build::kAppId), kWindowLabel, window_state->current());
}

gboolean GtkShell::Impl::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Impl*>(self)->remember_window_state();
  return FALSE;
}

void GtkShell::Impl::on_destroy(GtkWidget*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->events->close();
  impl->view = nullptr;
  gtk_main_quit();
}

}  // namespace frostmarch
