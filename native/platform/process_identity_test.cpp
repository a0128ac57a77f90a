#include "platform/process_identity.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tandemix {
namespace {

TEST(ProcessIdentity, ARunningProcessIsKnownByPidStartAndBoot) {
  const ProcessIdentity own = own_process_identity();
  EXPECT_EQ(own.pid, getpid());
  EXPECT_GT(own.start_ticks, 0u);
  EXPECT_FALSE(own.boot_id.empty());
  EXPECT_TRUE(still_runs(own));
  ProcessIdentity later = own;
  later.start_ticks += 1;  // the same pid given to a later process
  EXPECT_FALSE(still_runs(later));
  ProcessIdentity rebooted = own;
  rebooted.boot_id = "another boot";
  EXPECT_FALSE(still_runs(rebooted));
}

TEST(ProcessIdentity, AnEndedProcessIsGoneAlreadyBeforeItIsReaped) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // Until it is reaped its entry stays, as a zombie.
  for (int i = 0; i < 200 && running_process(child); ++i) usleep(10000);
  EXPECT_FALSE(running_process(child));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(running_process(child));
  EXPECT_FALSE(running_process(0));
}

}  // namespace
}  // namespace tandemix
