#include "core/command_dispatch.h"

#include <exception>
#include <memory>
#include <utility>

#include "platform/blocking_pool.h"

namespace tandemix {

namespace {

// Reads the arguments, runs the body and answers. Nothing escapes: an exception from the body
// (sync or async alike) rejects the call instead of ending the program.
void answer_call(const CommandRow& row, const Invocation& call) {
  std::string failure;
  try {
    ArgsReading reading = read_command_args(row.name, row.args, call.payload);
    if (!reading.ok()) {
      call.resolver->reject(std::move(reading.error));
      return;
    }
    CommandResult result = row.body(reading.args, call.context);
    if (result.is_unanswered()) {
      // Held until the process ends, so that dropping it does not answer the call.
      new std::shared_ptr<Resolver>(call.resolver);
      return;
    }
    if (result.ok() && result.is_serialized()) {
      if (auto held = result.take_held()) call.resolver->keep_until_delivered(std::move(held));
      call.resolver->resolve_serialized(result.take_serialized_text());
    } else if (result.ok()) {
      call.resolver->resolve(result.value());
    } else {
      call.resolver->reject(result.error());
    }
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  call.resolver->reject(abnormal_end_text(row, failure));
}

}  // namespace

std::string abnormal_end_text(const CommandRow& row, const std::string& message) {
  if (row.abnormal_end) return row.abnormal_end;
  return "command `" + std::string(row.name) + "` failed unexpectedly: " + message;
}

bool dispatch_row(const CommandRow* row, Invocation invocation) {
  if (!row) return false;
  if (row->mode == CommandMode::Sync) {
    answer_call(*row, invocation);
    return true;
  }
  auto call = std::make_shared<Invocation>(std::move(invocation));
  // The failure handler only fires if answering itself threw; the resolver keeps the first answer.
  blocking_pool().submit([row, call] { answer_call(*row, *call); },
                         [row, call](const std::string& message) {
                           call->resolver->reject(abnormal_end_text(*row, message));
                         });
  return true;
}

bool dispatch_from(const std::vector<CommandRow>& table, Invocation invocation) {
  for (const CommandRow& row : table) {
    if (row.name == invocation.name) return dispatch_row(&row, std::move(invocation));
  }
  return false;
}

}  // namespace tandemix
