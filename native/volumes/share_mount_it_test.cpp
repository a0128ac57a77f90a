// Shares mounted by address through GIO and GVfs, against real servers on 127.0.0.1, each test
// in a D-Bus session and mount namespace of its own.

#include "volumes/share_mount.h"

#include "volumes/bookmark_actions.h"
#include "volumes/network_bookmarks.h"
#include "volumes/webdav_lookup.h"

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "../../tests/support/gvfs_session.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/main_loop.h"
#include "../../tests/support/smb_server.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::volumes {
namespace {

using test_support::BackgroundServer;
using test_support::TempFolder;

// How the scripted sign-in answers: with a login, or by cancelling; it counts the questions.
struct SignIn {
  // Without a value the first question is already answered by cancelling.
  std::optional<std::pair<std::string, std::string>> login;
  int asked = 0;
};

// GIO emits "ask-password" whenever the mount needs a login, and the mount waits until the
// operation gets a reply, so both ways through this handler send one.
void answer_password(GMountOperation* op, const char*, const char*, const char*, GAskPasswordFlags, gpointer data) {
  auto* sign_in = static_cast<SignIn*>(data);
  ++sign_in->asked;
  // A second question means the server refused the login just given. Repeating the same answer
  // could go round until the deadline, so it is cancelled and the mount ends with `asked` at 2.
  if (!sign_in->login || sign_in->asked > 1) {
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  g_mount_operation_set_username(op, sign_in->login->first.c_str());
  g_mount_operation_set_password(op, sign_in->login->second.c_str());
  // Nothing is saved, so a login given in one mount cannot answer the question of a later one.
  g_mount_operation_set_password_save(op, G_PASSWORD_SAVE_NEVER);
  g_mount_operation_reply(op, G_MOUNT_OPERATION_HANDLED);
}

// Hooks as the program has them, with the GLib loop of this thread as the main thread.
DesktopMountHooks test_hooks(SignIn* sign_in, std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  DesktopMountHooks hooks;
  hooks.post_to_main = test_support::post_to_main_context;
  // The lambda and the signal hold only the pointer, so the SignIn must outlive the mount. Tests
  // therefore declare it as a local before they call mount().
  hooks.new_operation = [sign_in] {
    GMountOperation* op = g_mount_operation_new();
    g_signal_connect(op, "ask-password", G_CALLBACK(answer_password), sign_in);
    return op;
  };
  hooks.deadline = deadline;
  return hooks;
}

// mount_share for a URL that passes the checks (confirmed); the folder or the error key.
std::string mount(const std::string& url, const DesktopMountHooks& hooks) {
  // The `true` stands for the user's confirmation, without which http and ftp addresses are
  // refused. The "check: " prefix keeps a refused address apart from an error of the mount itself.
  const auto share = check_share_url(url, true);
  if (!share) return "check: " + share.error().text();
  std::optional<Result<std::string>> folder;
  // mount_share waits for the mount's outcome, while the hooks post work to this thread's GLib
  // context. It runs beside the loop because blocking this thread would leave that work undone.
  // The optional is filled by the time the loop returns.
  test_support::beside_main_loop([&] { folder.emplace(mount_share(share.value(), hooks)); });
  return folder->ok() ? folder->value() : folder->error().text();
}

// XDG_RUNTIME_DIR must be set, as a std::string cannot be built from a null pointer. `name` is the
// folder name GVfs derives from the mount's protocol, host, port and the like.
std::string gvfs_folder(const std::string& name) { return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/gvfs/" + name; }

// Serves `root` with sub/a.txt in it. The log lies next to the root and not inside it, so it is
// not among the served files: for "files" and "webdav" it is "files.webdav.log".
BackgroundServer serve_rclone(const std::string& protocol, const std::string& root, const std::string& user = "",
                              const std::string& pass = "") {
  std::filesystem::create_directories(root + "/sub");
  // The temporary stream closes at the end of this statement, so the five bytes are on disk before
  // the server starts.
  std::ofstream(root + "/sub/a.txt") << "hello";
  const int port = test_support::free_tcp_port();
  return BackgroundServer(
      test_support::rclone_serve_request(protocol, root, user, pass, port, {}, test_support::DiskChanges::ShowAtOnce),
      port, root + "." + protocol + ".log");
}

TEST(ShareMountIt, AnAnonymousWebdavShareAnswersItsFolderTwice) {
  TX_RERUN_IN_GVFS_SESSION();
  TempFolder dir;
  BackgroundServer dav = serve_rclone("webdav", dir / "files");
  ASSERT_TRUE(dav.ok()) << dav.log();
  SignIn nobody;
  const std::string port = std::to_string(dav.port());
  // GVfs mounts the whole server and names the folder after host and port. The path of the address
  // only follows as a subfolder, here "/sub".
  const std::string expected = gvfs_folder("dav:host=127.0.0.1,port=" + port + ",ssl=false") + "/sub";
  EXPECT_EQ(mount("http://127.0.0.1:" + port + "/sub", test_hooks(&nobody)), expected);
  // The share is mounted by now, so this call covers the already mounted outcome. The trailing "/"
  // must not show in the answer, as desktop_share_folder strips it.
  EXPECT_EQ(mount("http://127.0.0.1:" + port + "/sub/", test_hooks(&nobody)), expected);
  std::ifstream file(expected + "/a.txt");
  std::string text;
  file >> text;
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(nobody.asked, 0);
}

TEST(ShareMountIt, APasswordServerMountsWithTheSignInAndFailsWhenItIsCancelledOrWrong) {
  TX_RERUN_IN_GVFS_SESSION();
  TempFolder dir;
  BackgroundServer dav = serve_rclone("webdav", dir / "files", "ann", "secret");
  ASSERT_TRUE(dav.ok()) << dav.log();
  const std::string url = "http://127.0.0.1:" + std::to_string(dav.port()) + "/";
  SignIn cancel;
  // For an http address a GenericFailure would read "err.mount.notWebdav", so this key shows that
  // a cancelled sign-in arrives as DesktopMountEnd::Failed.
  EXPECT_EQ(mount(url, test_hooks(&cancel)), "err.mount.failed");
  EXPECT_GE(cancel.asked, 1);
  // A wrong password is asked for again; the second question is cancelled.
  SignIn wrong{std::make_pair(std::string("ann"), std::string("wrong"))};
  EXPECT_EQ(mount(url, test_hooks(&wrong)), "err.mount.failed");
  EXPECT_EQ(wrong.asked, 2);
  // The same address after two failed attempts: one question is enough, so the failures left
  // nothing behind that blocks a good login.
  SignIn login{std::make_pair(std::string("ann"), std::string("secret"))};
  const std::string folder = mount(url, test_hooks(&login));
  EXPECT_EQ(login.asked, 1);
  struct stat st {};
  EXPECT_EQ(::stat((folder + "/sub/a.txt").c_str(), &st), 0) << folder;
}

// A WebDAV server for "ann" / "secret" in the realm "tandemix-test" serving `root` (sub/a.txt
// holds "hello"), the login kept in the keyring as GVfs keeps one.
void serve_with_keyring_login(const std::string& root, BackgroundServer* dav) {
  std::filesystem::create_directories(root + "/sub");
  std::ofstream(root + "/sub/a.txt") << "hello";
  const int port = test_support::free_tcp_port();
  *dav = BackgroundServer(test_support::rclone_serve_request("webdav", root, "ann", "secret", port,
                                                             {"--realm", "tandemix-test"},
                                                             test_support::DiskChanges::ShowAtOnce),
                          port, root + ".webdav.log");
  // A failed ASSERT only leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to end the test too. It also needs a void function, which is why the server comes back through
  // `dav`.
  ASSERT_TRUE(dav->ok()) << dav->log();
  GError* error = nullptr;
  // The attributes must be the ones GVfs searches by. "object" holds the realm and has to equal
  // the --realm given to the server, and "port" is passed as an int because the schema declares it
  // as an integer. The null pointer ends the list.
  ASSERT_TRUE(secret_password_store_sync(SECRET_SCHEMA_COMPAT_NETWORK, SECRET_COLLECTION_DEFAULT, "dav test", "secret",
                                         nullptr, &error, "user", "ann", "server", "127.0.0.1", "protocol", "http",
                                         "object", "tandemix-test", "authtype", "basic", "port", port, nullptr))
      << (error ? error->message : "");
}

// GVfs reads a password kept in the keyring for the server and realm: no question is asked.
TEST(ShareMountIt, AKeyringPasswordMountsWithoutAsking) {
  TX_RERUN_IN_GVFS_SESSION_WITH_KEYRING();
  TempFolder dir;
  BackgroundServer dav;
  ASSERT_NO_FATAL_FAILURE(serve_with_keyring_login(dir / "files", &dav));
  const int port = dav.port();
  // Having no login, this SignIn would cancel any question, so the mount can only succeed with the
  // password from the keyring.
  SignIn nobody;
  const std::string folder = mount("http://127.0.0.1:" + std::to_string(port) + "/sub", test_hooks(&nobody));
  EXPECT_EQ(nobody.asked, 0);
  EXPECT_EQ(folder, gvfs_folder("dav:host=127.0.0.1,port=" + std::to_string(port) + ",ssl=false") + "/sub");
}

// A share mounted by address is a WebDAV volume like a davfs2 mount: the mount table gives its
// server address, and the copy engine reaches that server with the login kept in the keyring.
TEST(ShareMountIt, AGvfsShareIsAWebdavVolumeWithDirectServerAccess) {
  TX_RERUN_IN_GVFS_SESSION_WITH_KEYRING();
  TempFolder dir;
  BackgroundServer dav;
  ASSERT_NO_FATAL_FAILURE(serve_with_keyring_login(dir / "files", &dav));
  const int port = dav.port();
  SignIn nobody;
  const std::string share = gvfs_folder("dav:host=127.0.0.1,port=" + std::to_string(port) + ",ssl=false");
  // The address is the server's root, so the answered folder is the mount point itself, which the
  // lookups below are compared with.
  ASSERT_EQ(mount("http://127.0.0.1:" + std::to_string(port) + "/", test_hooks(&nobody)), share);

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const std::vector<WebDavMount> mounts = read_webdav_mounts();
  // From here on `mount` is this variable and hides the helper function, so further mounts in this
  // test would have to come before it. The lookup gets a file's path and has to find the mount
  // above it.
  const auto mount = find_webdav_mount(mounts, share + "/sub/a.txt");
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->url, url);
  EXPECT_EQ(mount->mount_point, share);

  // Only a path is passed in. The user and password must therefore come from the entry that
  // serve_with_keyring_login stored.
  const auto target = resolve_webdav_target(share + "/sub/a.txt");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->user, "ann");
  EXPECT_EQ(target->password, "secret");
  // The part below the mount point is appended to the server address: share + "/sub/a.txt" becomes
  // url + "sub/a.txt", with a single slash between them.
  const auto file_url = build_webdav_url(target->url, target->mount_point, share + "/sub/a.txt", false);
  ASSERT_EQ(file_url, url + "sub/a.txt");
  CancelFlag cancel;
  const Result<WebDavStat> stat = stat_webdav_resource(*file_url, target->user, target->password, cancel);
  ASSERT_TRUE(stat.ok()) << stat.error().text();
  EXPECT_TRUE(stat.value().found);
  // "hello" was written without a line end, hence 5 bytes.
  EXPECT_EQ(stat.value().size, 5u);
}

// A GVfs share is remembered by its address without the path, under GVfs's name for it, and
// listed as connected until it is unmounted.
TEST(ShareMountIt, AGvfsShareIsRememberedAndListedByItsAddress) {
  TX_RERUN_IN_GVFS_SESSION();
  TempFolder dir;
  BackgroundServer dav = serve_rclone("webdav", dir / "files");
  ASSERT_TRUE(dav.ok()) << dav.log();
  const std::string port = std::to_string(dav.port());
  const std::string share = gvfs_folder("dav:host=127.0.0.1,port=" + port + ",ssl=false");
  SignIn nobody;
  ASSERT_EQ(mount("http://127.0.0.1:" + port + "/sub", test_hooks(&nobody)), share + "/sub");
  // A folder below the mount point is no mount of its own and is refused. Done before the share is
  // remembered, so the exact list compared below also proves that this attempt stored nothing.
  EXPECT_EQ(remember_network_volume(share + "/sub").error().text(), "Netzlaufwerk ist nicht mehr eingebunden");
  ASSERT_TRUE(remember_network_volume(share).ok());
  const std::string url = "http://127.0.0.1:" + port + "/";
  // The stored address ends after the port although "/sub" was mounted, because the bookmark
  // stands for the whole GVfs mount.
  EXPECT_EQ(load_bookmark_settings().bookmarks,
            (std::vector<StoredNetworkBookmark>{{"127.0.0.1:" + port, url, share}}));
  EXPECT_EQ(list_network_bookmarks(), (std::vector<NetworkBookmarkEntry>{{"127.0.0.1:" + port, url, share, true}}));
  ASSERT_EQ(test_support::gio_mount({"-u", share}), "");
  // Unmounting changes only the last field, the connected state. The bookmark itself stays.
  EXPECT_EQ(list_network_bookmarks(), (std::vector<NetworkBookmarkEntry>{{"127.0.0.1:" + port, url, share, false}}));
}

TEST(ShareMountIt, UnreachableRefusedAndSilentServersHaveTheirKeys) {
  TX_RERUN_IN_GVFS_SESSION();
  TempFolder dir;
  SignIn nobody;
  // The port was free a moment ago and nothing is started on it, so the connection is refused at
  // once.
  const int closed = test_support::free_tcp_port();
  EXPECT_EQ(mount("http://127.0.0.1:" + std::to_string(closed) + "/", test_hooks(&nobody)), "err.mount.unreachable");
  // The same files over plain HTTP: the server can be reached but does not speak WebDAV, which is
  // the GenericFailure case for http.
  BackgroundServer web = serve_rclone("http", dir / "web");
  ASSERT_TRUE(web.ok()) << web.log();
  EXPECT_EQ(mount("http://127.0.0.1:" + std::to_string(web.port()) + "/", test_hooks(&nobody)), "err.mount.notWebdav");
  test_support::RawListener silent(false);
  // No answer ever comes, so only the deadline can end this mount. 1.5 s replaces the default of
  // 60 s to keep the test short.
  EXPECT_EQ(mount("http://127.0.0.1:" + std::to_string(silent.port()) + "/",
                  test_hooks(&nobody, std::chrono::milliseconds(1500))),
            "err.mount.timeout");
}

TEST(ShareMountIt, AnFtpShareAnswersItsFolder) {
  TX_RERUN_IN_GVFS_SESSION();
  TempFolder dir;
  BackgroundServer ftp = test_support::serve_ftp(dir / "ftp", "home/ann", "ann", "secret");
  ASSERT_TRUE(ftp.ok()) << ftp.log();
  std::ofstream(dir / "ftp/home/ann/note.txt") << "ftp";
  SignIn login{std::make_pair(std::string("ann"), std::string("secret"))};
  const std::string folder = mount("ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/", test_hooks(&login));
  ASSERT_FALSE(folder.empty());
  // rfind with position 0 tests for a prefix: it gives 0 on a match and npos otherwise. What GVfs
  // adds after the port is left open.
  EXPECT_EQ(folder.rfind(gvfs_folder("ftp:host=127.0.0.1,port=" + std::to_string(ftp.port())), 0), 0u) << folder;
}

// An SMB share by address, served by smbd: the sign-in is asked once, a wrong password again,
// and the share's files can be read, written, renamed and deleted through its folder.
TEST(ShareMountIt, AnSmbShareMountsWithTheSignInAndItsFilesCanBeChanged) {
  // Checked before the session is set up, so an unprivileged run skips without starting anything.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run smbd";
  TX_RERUN_IN_GVFS_SESSION();
  TempFolder dir;
  BackgroundServer smb = test_support::serve_smbd(dir / "samba", "Share", dir / "share", "ann", "s3cret pw");
  ASSERT_TRUE(smb.ok()) << smb.log();
  std::ofstream(dir / "share/there.txt") << "there";
  const std::string url = "smb://127.0.0.1:" + std::to_string(smb.port()) + "/Share";

  SignIn wrong{std::make_pair(std::string("ann"), std::string("wrong"))};
  // A GenericFailure of an smb address would read "err.mount.unreachable", so this key tells a
  // refused login from a missing server.
  EXPECT_EQ(mount(url, test_hooks(&wrong)), "err.mount.failed");
  EXPECT_EQ(wrong.asked, 2);

  SignIn login{std::make_pair(std::string("ann"), std::string("s3cret pw"))};
  const std::string folder = mount(url, test_hooks(&login));
  EXPECT_EQ(login.asked, 1);
  // GVfs puts the share's name in lower case: "Share" in the address becomes "share=share" in the
  // folder.
  ASSERT_EQ(folder, gvfs_folder("smb-share:port=" + std::to_string(smb.port()) + ",server=127.0.0.1,share=share"));
  std::ifstream there(folder + "/there.txt");
  std::string text;
  there >> text;
  EXPECT_EQ(text, "there");
  std::ofstream(folder + "/new.txt") << "new";
  std::error_code ec;
  // The error_code overloads report a failure as a value, so it shows up as a failed expectation
  // with its message and not as an exception.
  std::filesystem::rename(folder + "/there.txt", folder + "/renamed.txt", ec);
  EXPECT_FALSE(ec) << ec.message();
  std::filesystem::remove(folder + "/new.txt", ec);
  EXPECT_FALSE(ec) << ec.message();
  std::vector<std::string> names;
  // Listed in the folder smbd serves and not through the mount, so the rename and the deletion
  // must have reached the server's disk. new.txt is gone and there.txt has its new name, which
  // leaves one entry.
  for (const auto& e : std::filesystem::directory_iterator(dir / "share")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"renamed.txt"});
  ASSERT_EQ(test_support::gio_mount({"-u", folder}), "");

  const int closed = test_support::free_tcp_port();
  SignIn nobody;
  // No server listens here. For smb both Unreachable and GenericFailure lead to this key, so the
  // test holds whichever of them GVfs reports.
  EXPECT_EQ(mount("smb://127.0.0.1:" + std::to_string(closed) + "/Share", test_hooks(&nobody)),
            "err.mount.unreachable");
}

}  // namespace
}  // namespace tandemix::volumes
