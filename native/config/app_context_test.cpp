/*
 * Pins down the contents of a context built with a short stand-alone bridge script: identity,
 * window settings, policy text, bundle data, icon pixels and assets. The fixture builds the
 * context and each of its tests reads one area of it, so a changed setting fails in the test for
 * that area. A last test, without the fixture, checks the script hash against known SHA-256
 * results.
 */
#include "config/app_context.h"

#include <gtest/gtest.h>

#include <set>

namespace tandemix::config {
namespace {

class AppContextTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so every test gets its own context and
  // cannot disturb another's.
  AppContext ctx = build_app_context(embedded_asset_set("window.__bridge = 1;"));
};

TEST_F(AppContextTest, CarriesTheProgramsIdentityAndPackage) {
  EXPECT_EQ(ctx.identity.product_name, "Tandemix");
  EXPECT_EQ(ctx.identity.version, "0.5.18");
  EXPECT_EQ(ctx.identity.identifier, "com.tovik.tandemix");
  EXPECT_EQ(ctx.package.name, "Tandemix");
  EXPECT_EQ(ctx.package.package_name, "tandemix");
  EXPECT_EQ(ctx.package.version.to_string(), "0.5.18");
  // Compares parsed versions as well as text, which ties the package version to the identity's
  // version string.
  EXPECT_EQ(ctx.package.version, SemVer::parse(ctx.identity.version).value());
  EXPECT_EQ(ctx.package.description, "Tandemix \xE2\x80\x94 Dual-Pane File Manager f\xC3\xBCr Linux");
  // Counts bytes, not characters: the text has 43 characters, but in UTF-8 the dash takes three
  // bytes and the u-umlaut two, which makes 46. A file compiled with another execution character
  // set would fail here.
  EXPECT_EQ(ctx.package.description.size(), 46u);
}

TEST_F(AppContextTest, ConfiguresExactlyTheMainWindow) {
  // ASSERT rather than EXPECT, because the next line indexes the vector and must not run when it
  // is empty.
  ASSERT_EQ(ctx.windows.size(), 1u);
  const WindowConfig& w = ctx.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tandemix");
  EXPECT_EQ(w.inner_size, (Size{1280, 800}));
  EXPECT_EQ(w.min_size, (Size{900, 500}));
  // From here on most checks cover settings main_window never assigns, so they guard the
  // initialisers in WindowConfig; changing a default there shows up here.
  EXPECT_FALSE(w.max_size);
  EXPECT_FALSE(w.x);
  EXPECT_FALSE(w.y);
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.create);
  EXPECT_TRUE(w.file_drop_enabled);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.visible && w.focus && w.decorations && w.shadow);
  EXPECT_EQ(w.title_bar_style, TitleBarStyle::Visible);
  EXPECT_FALSE(w.hidden_title);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top || w.always_on_bottom ||
               w.visible_on_all_workspaces || w.content_protected);
  EXPECT_FALSE(w.theme || w.devtools || w.user_agent || w.proxy_url || w.data_directory || w.background_color);
  EXPECT_FALSE(w.incognito);
  EXPECT_TRUE(w.link_previews);
  EXPECT_FALSE(w.javascript_disabled);
  EXPECT_FALSE(w.zoom_hotkeys);
}

TEST_F(AppContextTest, WritesThePolicyInDirectiveOrderWithTheShellsOrigins) {
  // The whole string is compared, so reordering directives or sources fails even where a browser
  // would treat the policy the same.
  EXPECT_EQ(content_security_policy(ctx),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob: asset: http://asset.tandemix.localhost; font-src 'self' data:; "
            "connect-src 'self' ipc: http://ipc.tandemix.localhost; object-src 'none'; base-uri 'none'; "
            "form-action 'none'");
}

TEST_F(AppContextTest, KeepsBundleDataAndUpdaterSettingsOfTheBuild) {
  EXPECT_EQ(ctx.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                        "icons/128x128@2x.png", "icons/icon.icns"}));
  EXPECT_EQ(ctx.bundle.external_binaries, std::vector<std::string>{"binaries/rclone"});
  // An unset build setting leaves no endpoint at all rather than an empty address.
  for (const auto& endpoint : ctx.updater.endpoints) EXPECT_FALSE(endpoint.empty());
  EXPECT_LE(ctx.updater.endpoints.size(), 1u);
  // Plain http to loopback belongs to the test variant of the program only.
  EXPECT_FALSE(ctx.updater.allow_loopback_http);
}

TEST_F(AppContextTest, HoldsA32By32RgbaIconWithVisiblePixels) {
  EXPECT_EQ(ctx.default_icon.width, 32);
  EXPECT_EQ(ctx.default_icon.height, 32);
  // 32 * 32 pixels of 4 bytes make 4096; the loop and the corner check below index the buffer and
  // rely on this size.
  ASSERT_EQ(ctx.default_icon.rgba.size(), 4096u);
  std::set<std::uint32_t> colours;
  // Steps one pixel at a time and packs its four bytes into one number, so the set counts distinct
  // colours, alpha included.
  for (std::size_t i = 0; i < 4096; i += 4)
    colours.insert(ctx.default_icon.rgba[i] << 24 | ctx.default_icon.rgba[i + 1] << 16 |
                   ctx.default_icon.rgba[i + 2] << 8 | ctx.default_icon.rgba[i + 3]);
  EXPECT_GE(colours.size(), 3u);              // a drawing, not a flat square
  EXPECT_EQ(ctx.default_icon.rgba[3], 0);     // the corner is transparent
}

TEST_F(AppContextTest, ServesTheEmbeddedAssetsWithTheBridgeScriptHash) {
  ASSERT_EQ(ctx.assets.count, 3u);
  const EmbeddedAsset* index = ctx.assets.find("/index.html");
  ASSERT_NE(index, nullptr);
  // Unpacking returns an empty optional on failure, so it is asserted before html is searched.
  auto html = decompress_asset(*index);
  ASSERT_TRUE(html);
  // The page refers to its script and style sheet by the names the table stores them under.
  for (std::size_t i = 0; i < ctx.assets.count; ++i) {
    std::string key = ctx.assets.table[i].key;
    if (key != "/index.html") {
      EXPECT_NE(html->find(key), std::string::npos) << key;
    }
  }
  EXPECT_EQ(ctx.assets.find("/missing.js"), nullptr);
  EXPECT_EQ(ctx.assets.global_script_hashes, std::vector<std::string>{sha256_source("window.__bridge = 1;")});
  ASSERT_EQ(ctx.assets.html_hashes.size(), 1u);
  // at() throws when the page has no entry, so this checks both that the entry exists and that it
  // holds no hashes.
  EXPECT_TRUE(ctx.assets.html_hashes.at("/index.html").empty());
}

TEST(ScriptHashTest, IsTheQuotedBase64Sha256SourceExpression) {
  // The empty script is a case of its own: it still has a well-defined digest and must give a full
  // expression.
  struct Case {
    const char* script;
    const char* source;
  } cases[] = {
      {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_source(c.script), c.source) << c.script;
    // 53 is 8 characters for the opening quote and "sha256-", 44 for the base64 of 32 bytes, and 1
    // for the closing quote.
    EXPECT_EQ(sha256_source(c.script).size(), 53u);
  }
}

}  // namespace
}  // namespace tandemix::config
