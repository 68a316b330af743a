/*
 * Holds the one ShellFlags instance, created on the first shellFlags() call and shared by
 * reference.
 */
#include "settings/shared_flags.h"

namespace kuv {

ShellFlags& shellFlags() {
    static ShellFlags flags;
    return flags;
}

}  // namespace kuv
