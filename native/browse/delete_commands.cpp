/*
 * Binds the deletion functions to commands: each body takes what it needs from CommandArgs, calls
 * one function and turns the result into a CommandResult. Where only a failure has something to
 * tell, null_or_error makes the answer; staging builds its own JSON. The pairs of original and
 * staged path that staging returns have the shape undo and finalize take as their items, and
 * items_of turns them from text back into bytes.
 */
#include "browse/delete_commands.h"

#include "browse/admin_delete.h"
#include "browse/command_answer.h"
#include "browse/delete_for_good.h"
#include "browse/trash_move.h"
#include "browse/undo_cleanup.h"
#include "browse/undo_keep_time.h"
#include "browse/undo_staging.h"
#include "platform/json_write.h"
#include "platform/text.h"

namespace tandemix {
namespace {

// The items as bytes; the record reader has checked that both texts stand for bytes.
std::vector<UndoDeleteItem> items_of(const CommandArgs& args) {
  std::vector<UndoDeleteItem> items;
  for (const nlohmann::json& item : args.record("items")) {
    // value() relies on that earlier check: a text that stands for no bytes has to be turned away
    // before this point.
    items.push_back({text_to_bytes(item.at("original").get<std::string>()).value(),
                     text_to_bytes(item.at("staged").get<std::string>()).value()});
  }
  return items;
}

}  // namespace

CommandResult move_to_trash_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(move_paths_to_trash(args.text_list("paths"), WhenNoneExist::Fail));
}

CommandResult stage_delete_for_undo_command(const CommandArgs& args, const CommandContext& context) {
  auto staged = stage_delete_for_undo(args.text_list("paths"));
  // A failed staging holds its error text or marker here and ends the command; past this line the
  // variant holds a StagedDelete.
  if (auto* error = std::get_if<std::string>(&staged)) return CommandError{std::move(*error)};
  const StagedDelete& s = std::get<StagedDelete>(staged);
  // The ordered type keeps "token" before "items", where plain nlohmann::json would sort the keys.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  // Two inner pairs that each start with a string are read by nlohmann::json as an object, not as
  // nested arrays.
  for (const UndoDeleteItem& item : s.items) items.push_back({{"original", item.original}, {"staged", item.staged}});
  // Our own writer keeps the key order and sends the bytes of each path.
  return CommandResult::serialized(json_text(nlohmann::ordered_json{{"token", s.token}, {"items", std::move(items)}}));
}

CommandResult paths_have_trash_command(const CommandArgs& args, const CommandContext& context) {
  return paths_have_trash(args.text_list("paths"));
}

CommandResult undo_staged_delete_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(undo_staged_delete(items_of(args)));
}

CommandResult finalize_staged_delete_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(finalize_staged_delete(items_of(args)));
}

CommandResult cleanup_expired_undo_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(cleanup_expired_undo());
}

CommandResult delete_permanently_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(delete_paths_for_good(args.text_list("paths")));
}

CommandResult undo_keep_ms_command(const CommandArgs& args, const CommandContext& context) {
  // The cast drops any fraction of a millisecond, and count() leaves a bare number: a keep time of
  // two minutes would answer 120000.
  return std::chrono::duration_cast<std::chrono::milliseconds>(undo_keep_time()).count();
}

CommandResult force_delete_admin_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(force_delete_admin(args.text_list("paths")));
}

}  // namespace tandemix
