#include "shell/startup.h"

namespace tandemix {

void run(int, char**) {}
void unmount_all_on_exit() {}

}  // namespace tandemix
