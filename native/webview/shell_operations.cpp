// The shell's own operations that pages may call ("family|op"): window geometry and title, event
// subscription, the updater. Each is checked against the window's grants before it runs.
#include <algorithm>
#include <vector>

#include "webview/shell_app_impl.h"
#include "webview/updater_runs.h"
#include "webview/window_placement.h"

namespace tandemix::webview {

namespace {

// Both readers below fill this in logical pixels first and return a copy multiplied by the scale
// factor, so their callers see physical pixels.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Measures the window with its frame. At scale factor 2, a frame at (100, 50) of 1280 by 837 comes
// back as (200, 100) and 2560 by 1674. on_configure compares these same values with the last
// reported ones.
Geometry outer_geometry(AppWindow* w) {
  Geometry g;
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  int scale = gtk_widget_get_scale_factor(w->window);
  // A widget has no GdkWindow until it is realized; GTK's own position and size stand in until
  // then.
  if (gdk) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    g = {frame.x, frame.y, frame.width, frame.height};
  } else {
    gtk_window_get_position(GTK_WINDOW(w->window), &g.x, &g.y);
    gtk_window_get_size(GTK_WINDOW(w->window), &g.width, &g.height);
  }
  return {g.x * scale, g.y * scale, g.width * scale, g.height * scale};
}

// The content area: what gtk_window_resize sets (a menu bar included), so a size read here and
// set again keeps the window as it is.
Geometry inner_geometry(AppWindow* w) {
  int scale = gtk_widget_get_scale_factor(w->window);
  Geometry g;
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  // Without a GdkWindow the origin stays (0, 0), while the size is still read from GTK.
  if (gdk) gdk_window_get_origin(gdk, &g.x, &g.y);
  gtk_window_get_size(GTK_WINDOW(w->window), &g.width, &g.height);
  return {g.x * scale, g.y * scale, g.width * scale, g.height * scale};
}

// Areas stay in logical pixels, the unit move_frame works in; scaling them here would break the
// comparison with the frame.
std::vector<Rect> monitor_areas(GdkDisplay* display) {
  std::vector<Rect> areas;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle r;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
    areas.push_back({r.x, r.y, r.width, r.height});
  }
  return areas;
}

// Moves the window's frame corner to (x, y), logical pixels; a title bar that would land on no
// monitor could never be grabbed again, so such a window is centred as at its first start.
void move_frame(AppWindow* w, int x, int y) {
  GtkWindow* window = GTK_WINDOW(w->window);
  GdkDisplay* display = gtk_widget_get_display(w->window);
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  if (GdkWindow* gdk = gtk_widget_get_window(w->window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    // The frame extents include the title bar and borders, so the larger value of each pair is
    // used for placement. Before the window is realized, the plain window size has to do.
    width = std::max(width, frame.width);
    height = std::max(height, frame.height);
  }
  GdkMonitor* home = gdk_display_get_primary_monitor(display);
  // GDK may report no primary monitor, so the first one takes its place. With no monitor at all,
  // the work area stays empty.
  if (!home && gdk_display_get_n_monitors(display) > 0) home = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 0, 0};
  if (home) gdk_monitor_get_workarea(home, &area);
  Point p = placed_frame_position({x, y, width, height}, monitor_areas(display), {area.x, area.y, area.width, area.height});
  gtk_window_move(window, p.x, p.y);
}

// A whole number from the arguments, or nothing.
bool read_int(const nlohmann::json& args, const char* key, int* out) {
  // Strings, booleans and null fail here as a missing key does, and *out is left untouched
  // whenever the answer is false.
  if (!args.is_object() || !args.contains(key) || !args[key].is_number()) return false;
  double v = args[key].get<double>();
  // The limit keeps the cast to int in range. What passes is rounded to the nearest whole number,
  // halves away from zero: 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2.
  if (v < -1e6 || v > 1e6) return false;
  *out = static_cast<int>(v + (v < 0 ? -0.5 : 0.5));
  return true;
}

// Each branch answers the resolver exactly once, either with a value or with a rejection; a new
// branch must do the same, and return right after an early rejection.
void run_window_operation(AppWindow* w, const std::string& op, const nlohmann::json& args,
                          const std::shared_ptr<Resolver>& resolver) {
  if (op == "outer_size" || op == "inner_size") {
    Geometry g = op == "outer_size" ? outer_geometry(w) : inner_geometry(w);
    resolver->resolve({{"width", g.width}, {"height", g.height}});
  } else if (op == "outer_position" || op == "inner_position") {
    Geometry g = op == "outer_position" ? outer_geometry(w) : inner_geometry(w);
    resolver->resolve({{"x", g.x}, {"y", g.y}});
  } else if (op == "scale_factor") {
    resolver->resolve(gtk_widget_get_scale_factor(w->window));
  } else if (op == "title") {
    const char* title = gtk_window_get_title(GTK_WINDOW(w->window));
    // GTK gives null for a window without a title, and the page gets an empty text instead.
    resolver->resolve(title ? title : "");
  } else if (op == "set_title") {
    if (!args.is_object() || !args.contains("title") || !args["title"].is_string()) {
      resolver->reject("window.set_title needs a text `title`");
      return;
    }
    gtk_window_set_title(GTK_WINDOW(w->window), args["title"].get<std::string>().c_str());
    resolver->resolve(nullptr);
  } else if (op == "set_size") {
    int width = 0, height = 0;
    // The sign is tested after rounding, so a width of 0.4 becomes 0 and is rejected, while 0.5
    // becomes 1 and passes.
    if (!read_int(args, "width", &width) || !read_int(args, "height", &height) || width <= 0 || height <= 0) {
      resolver->reject("window.set_size needs a positive `width` and `height`");
      return;
    }
    gtk_window_resize(GTK_WINDOW(w->window), width, height);  // GTK keeps the minimum size
    resolver->resolve(nullptr);
  } else if (op == "set_position") {
    int x = 0, y = 0;
    if (!read_int(args, "x", &x) || !read_int(args, "y", &y)) {
      resolver->reject("window.set_position needs `x` and `y`");
      return;
    }
    move_frame(w, x, y);
    resolver->resolve(nullptr);
  } else if (op == "is_visible") {
    resolver->resolve(static_cast<bool>(gtk_widget_get_visible(w->window)));
  } else if (op == "is_focused") {
    resolver->resolve(static_cast<bool>(gtk_window_is_active(GTK_WINDOW(w->window))));
  } else {
    resolver->reject("window." + op + " is not available on this system");
  }
}

// Hands the resolver on to UpdaterRuns for the operations it can run. When the matching can_check
// or can_install is false, the call falls through to the same rejection as an unknown name.
void run_updater_operation(AppWindow* w, const std::string& op, const nlohmann::json& args,
                           const std::shared_ptr<Resolver>& resolver) {
  UpdaterRuns& runs = *w->app->updater_runs;
  if (op == "check" && runs.can_check()) {
    runs.check(resolver);
  } else if ((op == "download_and_install" || op == "install") && runs.can_install()) {
    // A missing `update` or `channel` is passed on as JSON null, not rejected here.
    nlohmann::json update = args.is_object() && args.contains("update") ? args["update"] : nlohmann::json();
    nlohmann::json channel = args.is_object() && args.contains("channel") ? args["channel"] : nlohmann::json();
    ShellApp* app = w->app->self;
    // The label is copied because the progress callback may run after this window has closed. It
    // therefore captures no AppWindow, and emit_to may be called from any thread.
    std::string label = w->label;
    runs.install(
        update,
        [app, label, channel](const nlohmann::json& event) {
          // The page's own `channel` value goes back unchanged with each progress event, so the
          // page can tell which call it belongs to.
          app->emit_to(label, "shell://updater-progress", {{"channel", channel}, {"progress", event}});
        },
        resolver);
  } else {
    resolver->reject("updater." + op + " is not available on this system");
  }
}

}  // namespace

void run_shell_operation(AppWindow* window, const std::string& name, const nlohmann::json& args,
                         std::shared_ptr<Resolver> resolver) {
  // Splits at the first bar: "window|set_size" gives "window" and "set_size". A name without a bar
  // is all family, with an empty operation.
  auto bar = name.find('|');
  std::string family = bar == std::string::npos ? name : name.substr(0, bar);
  std::string op = bar == std::string::npos ? "" : name.substr(bar + 1);
  const GrantCheck& grants = window->app->config.grants;
  // Without a grant check everything is refused. The check comes before the dispatch, so an
  // unknown operation that is not granted is answered with "not allowed", not "not available".
  if (!grants || !grants(window->label, family, op)) {
    resolver->reject(family + "." + op + " not allowed on window '" + window->label + "'");
    return;
  }
  if (family == "window") {
    run_window_operation(window, op, args, resolver);
  } else if (family == "event" && (op == "listen" || op == "unlisten")) {
    resolver->resolve(nullptr);  // subscriptions live in the page; the grant is what is checked
  } else if (family == "updater") {
    run_updater_operation(window, op, args, resolver);
  } else {
    resolver->reject(family + "." + op + " is not available on this system");
  }
}

namespace {

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  Geometry g = outer_geometry(w);
  if (g.width != w->last_width || g.height != w->last_height) {
    w->last_width = g.width;
    w->last_height = g.height;
    w->app->self->emit_to(w->label, "shell://resized", {{"width", g.width}, {"height", g.height}});
  }
  if (g.x != w->last_x || g.y != w->last_y) {
    w->last_x = g.x;
    w->last_y = g.y;
    w->app->self->emit_to(w->label, "shell://moved", {{"x", g.x}, {"y", g.y}});
  }
  // FALSE lets GTK's other handlers see the event too.
  return FALSE;
}

}  // namespace

// The handler keeps the bare pointer, so the AppWindow must stay alive as long as its GTK window
// can send this signal.
void install_window_events(AppWindow* window) {
  g_signal_connect(window->window, "configure-event", G_CALLBACK(on_configure), window);
}

}  // namespace tandemix::webview
