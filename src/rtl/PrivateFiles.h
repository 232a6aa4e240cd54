// Files of this user alone. What the program writes lives in folders that only this user may enter, and a
// file is created afresh there: a link or a file that another local user planted is never followed, read
// or truncated.
#pragma once

#include <QString>

namespace brv {

// Makes AFolder a folder of this user's own: created 0700 when missing (its parents with the usual rights);
// one that stands there must be a folder, not a link, owned by this user, and is closed to everyone else
// (0700). Raises EOSError naming the folder otherwise.
void ForcePrivateFolder(const QString& AFolder);

// Creates AFileName for reading and writing, 0600, refusing whatever already stands at the name (a file or a
// link, followed by nothing): EFCreateError with the system's text. The caller owns the descriptor.
int CreateExclusiveFile(const QString& AFileName);

}  // namespace brv
