/*
 * Feeds JSON payloads through the argument reader against rows of the real command table and
 * compares the exact error text or the values read. Most situations are entries of one case list:
 * read_for finds the row and parses the payload, and the loop compares the error before the
 * entry's own check queries the typed accessors. A second test builds its payloads from the table
 * itself, so a path argument added to any row is covered without a new entry. The remaining tests
 * cover wrong use of the accessors and the shortening of long values quoted in errors.
 */
#include "core/command_args.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/json_read.h"
#include "shell/command_table.h"

namespace tandemix {
namespace {

using nlohmann::json;

// Reads a payload (JSON text, read as the bridge reads it) against a real row's arguments.
ArgsReading read_for(const std::string& command, const std::string& payload_text) {
  // find_command gives null for an unknown name. A misspelt command in a case therefore throws
  // below instead of dereferencing null, and since nothing in the loop catches it, the cases after
  // it do not run.
  const CommandRow* row = find_command(command);
  if (!row) throw std::runtime_error("no row " + command);
  // The payload must be well-formed JSON, because value() needs a parsed result. Starting from
  // text lets a case hold what a built json object cannot, such as the same key given twice.
  return read_command_args(row->name, row->args, read_json_text(payload_text).value());
}

struct ArgCase {
  const char* fact;
  const char* command;
  const char* payload;
  const char* error;  // the exact argument error, or "" when the arguments read
  // Left out by entries that expect an error or only care that reading succeeds. The loop tests it
  // before the call, since calling an empty std::function throws.
  std::function<void(const CommandArgs&)> check = nullptr;
};

// Numbers are read strictly by form as well as by range. A port of 65535 passes and 65536 does
// not; 4294967295 and 18446744073709551615 are likewise the last values accepted for 32 and 64
// bits. A literal with a fraction or exponent counts as a fraction even when its value is whole,
// so 2.0 and 1e3 are refused, the latter shown as 1000.0. Zero is in range, so a body that cannot
// use a size of 0 must handle it itself.
TEST(CommandArgs, ReadsOrRejectsEachCaseExactly) {
  const std::vector<ArgCase> cases = {
      {"a missing required key names key and command", "list_dir", R"({"path":"/tmp"})",
       "invalid args `showHidden` for command `list_dir`: command list_dir missing required key "
       "showHidden"},
      {"a boolean given as a string is rejected", "list_dir", R"({"path":"/","showHidden":"yes"})",
       "invalid args `showHidden` for command `list_dir`: expected a boolean, found string "
       "\"yes\""},
      {"a required text given as null is rejected", "list_dir",
       R"({"path":null,"showHidden":true})",
       "invalid args `path` for command `list_dir`: expected a string, found null"},
      {"of two bad arguments the first in table order is reported", "list_dir",
       R"({"showHidden":"yes","path":5})",
       "invalid args `path` for command `list_dir`: expected a string, found number 5"},
      {"extra keys are ignored", "list_dir", R"({"path":"/a","showHidden":true,"sort":"name"})", "",
       [](const CommandArgs& a) {
         // Only declared keys are looked up, so `sort` raises no error. By the same rule a
         // misspelt optional key goes unnoticed and reads as absent, while a misspelt required key
         // is reported as missing.
         EXPECT_EQ(a.text("path"), "/a");
         EXPECT_TRUE(a.boolean("showHidden"));
       }},
      {"an array payload fails the first argument", "list_dir", R"([1,2])",
       "invalid args `path` for command `list_dir`: command list_dir expected a value for key "
       "path, but the arguments are an array, not an object"},
      {"a text payload fails the first argument even when it is optional", "set_dock_badge",
       R"("3/5")",
       "invalid args `label` for command `set_dock_badge`: command set_dock_badge expected a "
       "value for key label, but the arguments are a string, not an object"},
      {"a command without arguments ignores its payload", "app_version", R"({"x":1})", ""},
      {"a command without arguments ignores a non-object payload", "app_version", R"(17)", ""},
      {"an absent optional text is none", "set_dock_badge", R"({})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.optional_text("label"), std::nullopt); }},
      {"a null optional text is none", "set_dock_badge", R"({"label":null})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.optional_text("label"), std::nullopt); }},
      {"a given optional text is read", "set_dock_badge", R"({"label":"3/5"})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.optional_text("label"), "3/5"); }},
      {"an optional text of another type is rejected", "set_dock_badge", R"({"label":3})",
       "invalid args `label` for command `set_dock_badge`: expected a string, found number 3"},
      {"a null optional port is none", "remote_host_keys", R"({"host":"h","port":null})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.optional_u16("port"), std::nullopt); }},
      {"the largest 16-bit port is read", "remote_host_keys", R"({"host":"h","port":65535})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.optional_u16("port"), 65535); }},
      {"a port beyond 16 bits is rejected", "remote_host_keys", R"({"host":"h","port":70000})",
       "invalid args `port` for command `remote_host_keys`: expected an unsigned 16-bit integer, "
       "found number 70000"},
      {"a negative port is rejected", "remote_host_keys", R"({"host":"h","port":-1})",
       "invalid args `port` for command `remote_host_keys`: expected an unsigned 16-bit integer, "
       "found number -1"},
      {"a port given as a string is not converted", "remote_trust_host",
       R"({"host":"h","port":"22"})",
       "invalid args `port` for command `remote_trust_host`: expected an unsigned 16-bit integer, "
       "found string \"22\""},
      {"a fraction is rejected", "read_image_thumb", R"({"path":"/p","size":2.5})",
       "invalid args `size` for command `read_image_thumb`: expected an unsigned 32-bit integer, "
       "found number 2.5"},
      {"a whole number written as a fraction is rejected", "read_image_thumb",
       R"({"path":"/p","size":2.0})",
       "invalid args `size` for command `read_image_thumb`: expected an unsigned 32-bit integer, "
       "found number 2.0"},
      {"zero reaches the body", "read_image_thumb", R"({"path":"/p","size":0})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.u32("size"), 0u); }},
      {"the largest 32-bit size is read", "read_file_icon", R"({"path":"/p","size":4294967295})",
       "", [](const CommandArgs& a) { EXPECT_EQ(a.u32("size"), 4294967295u); }},
      {"a size beyond 32 bits is rejected", "read_file_icon", R"({"path":"/p","size":4294967296})",
       "invalid args `size` for command `read_file_icon`: expected an unsigned 32-bit integer, "
       "found number 4294967296"},
      {"the largest 64-bit id is read", "resolve_promise_drop",
       R"({"id":18446744073709551615,"action":"drop"})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.u64("id"), 18446744073709551615ull); }},
      {"an exponent form is a fraction and rejected", "resolve_promise_drop",
       R"({"id":1e3,"action":"drop"})",
       "invalid args `id` for command `resolve_promise_drop`: expected an unsigned 64-bit "
       "integer, found number 1000.0"},
      {"an absent optional 64-bit limit is none", "sync_two_way_preview",
       R"({"previewId":"p","left":"/a","right":"/b","ignorePatterns":[],"verifyChecksums":false})",
       "", [](const CommandArgs& a) { EXPECT_EQ(a.optional_u64("maxFileSize"), std::nullopt); }},
      {"a list of text with another element is rejected at that element", "open_with_app",
       R"({"paths":["/a",3],"appPath":"/x"})",
       "invalid args `paths` for command `open_with_app`: element 1: expected a string, found "
       "number 3"},
      {"a list of records reads", "check_conflicts",
       R"({"items":[{"src":"/a","dst":"/b","overwrite":false}]})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.record("items").at(0).at("dst"), "/b"); }},
      {"a job item may be an array of its three values", "check_conflicts",
       R"({"items":[["/a","/b",true]]})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.record("items").at(0).at(2), true); }},
      {"a job item without its destination is rejected naming the key", "run_job",
       R"({"jobId":"j","kind":"copy","items":[{"src":"/a","overwrite":false}]})",
       "invalid args `items` for command `run_job`: element 0: JobItem key \"dst\": expected a "
       "string, found no value"},
      {"a job item with a mistyped value is rejected naming the key", "check_conflicts",
       R"({"items":[{"src":"/a","dst":"/b","overwrite":false},{"src":"/a","dst":"/b","overwrite":"yes"}]})",
       "invalid args `items` for command `check_conflicts`: element 1: JobItem key \"overwrite\": "
       "expected a boolean, found string \"yes\""},
      {"a job item array is checked value by value", "check_conflicts",
       R"({"items":[["/a",2,false]]})",
       "invalid args `items` for command `check_conflicts`: element 0: JobItem value 1 (dst): "
       "expected a string, found number 2"},
      {"a job item's path must name bytes without NUL", "check_conflicts",
       R"({"items":[["/a","/b\u0000x",false]]})",
       "invalid args `items` for command `check_conflicts`: element 0: JobItem value 1 (dst): "
       "expected the text form of a path without NUL, found string \"/b\\u0000x\""},
      {"a job item array needs exactly three values", "check_conflicts", R"({"items":[["/a","/b"]]})",
       "invalid args `items` for command `check_conflicts`: element 0: expected a JobItem array of 3 "
       "values, found an array of 2"},
      {"an object-storage request needs its mount path", "run_job",
       R"({"jobId":"j","kind":"copy","items":[],"objectStorage":{"profile":{},"sourceIsObjectStorage":true}})",
       "invalid args `objectStorage` for command `run_job`: ObjectStorageTransferRequest key "
       "\"mountPath\": expected a string, found no value"},
      {"an object-storage request's profile must be a record", "run_job",
       R"({"jobId":"j","kind":"copy","items":[],"objectStorage":{"profile":"p","mountPath":"/m","sourceIsObjectStorage":true}})",
       "invalid args `objectStorage` for command `run_job`: ObjectStorageTransferRequest key "
       "\"profile\": expected an object, found string \"p\""},
      {"a single object is not a list of records", "check_conflicts",
       R"({"items":{"src":"/a","dst":"/b","overwrite":false}})",
       "invalid args `items` for command `check_conflicts`: expected an array of JobItem "
       "objects, found an object"},
      {"a list element that is no object is rejected", "undo_staged_delete",
       R"({"items":[{"original":"/a","staged":"/s"},"/b"]})",
       "invalid args `items` for command `undo_staged_delete`: element 1: expected an "
       "UndoDeleteItem object, found string \"/b\""},
      {"an undo item needs both paths as text", "undo_staged_delete",
       R"({"items":[{"original":"/a"}]})",
       "invalid args `items` for command `undo_staged_delete`: element 0: UndoDeleteItem key "
       "\"staged\": expected a string, found no value"},
      {"an undo item's path names bytes without NUL", "finalize_staged_delete",
       R"({"items":[{"original":"/a","staged":"/s\u0000x"}]})",
       "invalid args `items` for command `finalize_staged_delete`: element 0: UndoDeleteItem key "
       "\"staged\": expected the text form of a path without NUL, found string \"/s\\u0000x\""},
      {"an undo item's surrogate that stands for no byte is refused", "undo_staged_delete",
       R"({"items":[{"original":"/a\ud800","staged":"/s"}]})",
       "invalid args `items` for command `undo_staged_delete`: element 0: UndoDeleteItem key "
       "\"original\": expected the text form of a path without NUL, found string \"/a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an undo item's other keys are ignored", "undo_staged_delete",
       R"({"items":[{"original":"/a\udce9","staged":"/s","extra":1}]})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.record("items").at(0).at("original"), "/a\xED\xB3\xA9"); }},
      {"a record given as text is rejected", "mount_nfs", R"({"spec":"nfs://h/x"})",
       "invalid args `spec` for command `mount_nfs`: expected a NfsSpec object, found string "
       "\"nfs://h/x\""},
      {"a null optional record is none and any JSON passes", "run_job",
       R"({"jobId":"j","kind":"copy","items":[],"objectStorage":null,"remoteStorage":[1,"x"]})", "",
       [](const CommandArgs& a) {
         // For an optional argument null and an absent key give the same result, so a body cannot
         // tell which of the two the page sent.
         EXPECT_EQ(a.optional_record("objectStorage"), std::nullopt);
         // The whole value is compared, which shows that an array of mixed types passes through
         // unchanged and that no record shape is imposed on it.
         EXPECT_EQ(a.any("remoteStorage"), json::parse(R"([1,"x"])"));
       }},
      {"a path's escapes give the file's bytes", "list_dir",
       R"({"path":"/tmp/r/d\udce9/\ud83d\ude00\udcff","showHidden":true})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.text("path"), "/tmp/r/d\xE9/😀\xFF"); }},
      {"every path of a list is read as bytes", "move_to_trash",
       R"({"paths":["/a\udcfe","/b"]})", "",
       [](const CommandArgs& a) {
         EXPECT_EQ(a.text_list("paths"), (std::vector<std::string>{"/a\xFE", "/b"}));
       }},
      {"a text that is no path keeps the page's text", "set_menu_language",
       R"({"lang":"d\udce9"})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.text("lang"), "d\xED\xB3\xA9"); }},
      {"a path with a NUL byte is refused, the NUL shown", "list_dir",
       R"({"path":"/a\u0000b","showHidden":true})", "/a\u2400b: Pfad enthält ein Nullbyte"},
      {"a NUL in a list of paths is refused", "open_with_app",
       R"({"paths":["/a","/b\u0000"],"appPath":"/x"})", "/b\u2400: Pfad enthält ein Nullbyte"},
      {"escapes that spell UTF-8 name no bytes", "path_exists", R"({"path":"/\udcc3\udca9"})",
       "/\xED\xB3\x83\xED\xB2\xA9: Pfad enthält ein Nullbyte"},
      {"a high surrogate names no bytes", "watch_path", R"({"paneId":"left","path":"/\ud800"})",
       "/\xED\xA0\x80: Pfad enthält ein Nullbyte"},
      {"a wrongly typed password is not quoted", "mount_remote",
       R"({"spec":{"protocol":"sftp","host":"h","username":"u"},"password":123456,"allowInsecure":false})",
       "invalid args `password` for command `mount_remote`: expected a string, found a number"},
      {"a server record reads with its port", "load_remote_password",
       R"({"spec":{"protocol":"ftpsImplicit","host":"h","username":"u","port":990}})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.record("spec").at("port"), 990); }},
      {"a server record without a host names the field", "save_remote_password",
       R"({"spec":{"protocol":"sftp","username":"u"},"password":"pw"})",
       "invalid args `spec` for command `save_remote_password`: missing field `host`"},
      {"a server record with a key given twice is refused", "mount_remote",
       R"({"spec":{"protocol":"sftp","host":"h","username":"u","port":22,"port":23},"password":"p","allowInsecure":false})",
       "invalid args `spec` for command `mount_remote`: duplicate field `port`"},
      {"a server port beyond 16 bits is refused", "mount_remote",
       R"({"spec":{"protocol":"sftp","host":"h","username":"u","port":65536},"password":"p","allowInsecure":false})",
       "invalid args `spec` for command `mount_remote`: `port`: expected an unsigned 16-bit integer or null, "
       "found number 65536"},
      {"an argument given twice is refused", "list_dir", R"({"path":"/a","path":"/b","showHidden":true})",
       "invalid args `path` for command `list_dir`: the key is given twice"},
      {"a relative path is refused with the path named", "create_dir", R"({"path":"reltest-dir"})",
       "err.path.notAbsolute\x1freltest-dir"},
      {"a tilde naming another user's home stays relative and is refused", "list_dir",
       R"({"path":"~someone/x","showHidden":true})", "err.path.notAbsolute\x1f~someone/x"},
      {"a path below the home folder is read unexpanded", "list_dir",
       R"({"path":"~/x","showHidden":true})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.text("path"), "~/x"); }},
      {"the home folder itself is a place", "preview_info", R"({"path":"~"})", ""},
      {"the empty path names no place and reaches the body", "quick_look", R"({"path":""})", ""},
      {"a relative path anywhere in a list is refused", "move_to_trash",
       R"({"paths":["/a","./b"]})", "err.path.notAbsolute\x1f./b"},
      {"a link's target may be relative", "create_symlink", R"({"target":"../x","linkPath":"/l"})", "",
       [](const CommandArgs& a) { EXPECT_EQ(a.text("target"), "../x"); }},
      {"a link's own path may not", "create_finder_alias", R"({"target":"../x","linkPath":"l"})",
       "err.path.notAbsolute\x1fl"},
      {"a job item's relative source is refused", "check_conflicts",
       R"({"items":[{"src":"a","dst":"/b","overwrite":false}]})",
       "invalid args `items` for command `check_conflicts`: element 0: JobItem key \"src\": expected "
       "an absolute path, found string \"a\""},
      {"a kept favourite is not refused for a relative path", "save_favorites",
       R"({"favs":[{"name":"n","icon":"i","path":"old"}]})", ""},
      {"an undo item's relative staged path is refused", "undo_staged_delete",
       R"({"items":[{"original":"/a","staged":"s"}]})",
       "invalid args `items` for command `undo_staged_delete`: element 0: UndoDeleteItem key "
       "\"staged\": expected an absolute path, found string \"s\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fact);
    ArgsReading r = read_for(c.command, c.payload);
    // This comparison does not stop the loop, so one wrong message does not hide the results of
    // later cases.
    EXPECT_EQ(r.error, c.error);
    // When a read fails unexpectedly, the comparison above has already reported it. Skipping the
    // check then avoids accessor calls on arguments that were not read, where an exception would
    // end the whole loop.
    if (r.ok() && c.check) c.check(r.args);
  }
}

// A value each argument type accepts, so that only the argument under test can be refused.
json acceptable_value(const ArgSpec& spec) {
  switch (spec.type) {
    case ArgType::Text:
      // Another path argument of the same row must be absolute, or it would be refused in place of
      // the one under test. Plain text has no such rule.
      return spec.path ? "/tmp" : "t";
    case ArgType::Boolean:
      return false;
    case ArgType::TextList:
    case ArgType::RecordList:
      // With no elements there is nothing for an element check to refuse, so one value serves
      // lists of text and lists of records alike.
      return json::array();
    case ArgType::U16:
    case ArgType::U32:
    case ArgType::U64:
      // Fits all three widths, and is stored as an integer, which the strict number reading
      // requires.
      return 1;
    case ArgType::Record:
      // A reader with required fields refuses an empty object, as the server record without `host`
      // above shows. A row that combines such a record with a path argument may need a fuller
      // value here.
      return json::object();
    default:
      // Null reads as absent for these. A new required type would also land here and be refused,
      // so it needs a case of its own above.
      return nullptr;  // the optional types
  }
}

// Walks the table instead of naming commands: each path argument in turn gets a relative value
// while the row's other arguments get acceptable ones. The refusal must then name that path,
// unless the row declares that the argument may be relative.
TEST(CommandArgs, EveryPathOfTheTableRefusesARelativePathButLinkTargets) {
  std::vector<std::string> exempt;
  for (const CommandRow& row : command_table()) {
    for (const ArgSpec& spec : row.args) {
      if (!spec.path) continue;
      SCOPED_TRACE(std::string(row.name) + " " + spec.key);
      json payload = json::object();
      for (const ArgSpec& other : row.args) payload[other.key] = acceptable_value(other);
      // Replaces the acceptable value filled in just before, so this must come after that loop. In
      // a list the relative path stands second, which would expose a reader that looks only at the
      // first element. The braces build a two-element array, whereas the parentheses build a plain
      // string; braces around the single text would make it an array too.
      payload[spec.key] = spec.type == ArgType::TextList ? json{"/tmp", "rel/x"} : json("rel/x");
      ArgsReading r = read_command_args(row.name, row.args, payload);
      if (spec.relative_ok) {
        EXPECT_TRUE(r.ok()) << r.error;
        // Collected in table order, which the final comparison relies on.
        exempt.push_back(std::string(row.name) + " " + spec.key);
      } else {
        // For a list, too, the answer names only the offending path and not "/tmp" before it.
        EXPECT_EQ(r.error, "err.path.notAbsolute\x1frel/x");
      }
    }
  }
  // Comparing the complete list means that marking a further argument as allowed to be relative
  // fails here until it is added, in table order.
  EXPECT_EQ(exempt, (std::vector<std::string>{"create_symlink target", "create_finder_alias target"}));
}

// Asking for a key under the wrong type or for one the row lacks is a mistake in a command body,
// not in the page's input. It surfaces as std::logic_error instead of an argument error, even
// though the payload itself was read without complaint.
TEST(CommandArgs, AccessorOfAnUndeclaredKeyOrOtherTypeThrows) {
  ArgsReading r = read_for("list_dir", R"({"path":"/","showHidden":false})");
  ASSERT_TRUE(r.ok());
  EXPECT_THROW(r.args.text("showHidden"), std::logic_error);
  EXPECT_THROW(r.args.text("paths"), std::logic_error);
}

TEST(CommandArgs, QuotedValuesAreCutOnCharacterBoundaries) {
  // In UTF-8 "ä" takes two bytes, so 50 of them are 100 bytes, well past the limit of 60. After
  // the one-byte "z", characters end at the odd lengths 3, 5 and so on up to 59 and 61. The cut
  // therefore keeps "z" and 29 umlauts, 1 + 58 = 59 bytes, and then adds the ellipsis.
  std::string umlauts;
  for (int i = 0; i < 50; ++i) umlauts += "ä";
  // Byte 60 falls inside an "ä" after the leading "z": the cut backs up to a whole character.
  EXPECT_EQ(describe_json_value(json("z" + umlauts)), "string \"z" + umlauts.substr(0, 58) + "…\"");

  // With one-byte characters the cut falls at exactly 60, with nothing to back up over. Going
  // through read_for shows that the limit also holds inside an argument error, so a 500-character
  // value does not swell the message.
  ArgsReading r =
      read_for("list_dir", R"({"path":"/","showHidden":")" + std::string(500, 'x') + R"("})");
  EXPECT_EQ(r.error,
            "invalid args `showHidden` for command `list_dir`: expected a boolean, found "
            "string \"" +
                std::string(60, 'x') + "…\"");
}

}  // namespace
}  // namespace tandemix
