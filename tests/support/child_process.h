// Runs a piece of a test in a forked child process and hands back the text
// it produced: for what needs a second process (a lock held elsewhere) or an
// unprivileged user (permission checks when the suite runs as root).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace coinspring::test {

// The user and group an unprivileged child runs as ("nobody").
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// Forks; the child runs `body` and its result (or "exception: <what>" when
// it throws) comes back as the return value. With `unprivileged`, a child of
// root first becomes kUnprivilegedUser (a child of anyone else stays who it
// is). A child that cannot be started or dies gives a text saying so.
std::string RunInChild(const std::function<std::string()>& body, bool unprivileged = false);

}  // namespace coinspring::test
