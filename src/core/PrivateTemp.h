#pragma once

#include <QString>

// The program's own place for temporary files: a folder of the user alone (0700) under
// $XDG_RUNTIME_DIR, or under the cache folder when there is no runtime folder, never the
// shared temporary folder. Each run works in a folder of its own, held by a lock file
// while the run lives; the folders of runs that ended without tidying up (a kill, a
// crash) are removed at the next start.
namespace PrivateTemp
{

// "<runtime>/Velmoratix", else "<cache>/Velmoratix/tmp"; made private when missing.
QString baseFolder();
// This run's folder, made on first use; empty when it cannot be made.
QString folder();
// A path for a new file in this run's folder, "XXXXXX" in the template made unique by
// QTemporaryFile or QTemporaryDir.
QString templatePath(const QString& nameTemplate);
// Removes what runs that are no longer running left under `base`; a live run's folder is
// kept. The part files such a run was writing elsewhere (see recordPart()) go too.
// Returns how many entries were removed.
int removeLeftovers(const QString& base);
// Notes in this run's folder a hidden part file (".<name>.XXXXXX.part") that a write is
// making wherever its file goes, so that the next start removes it should this run be
// killed before the write ends; forgetPart() once it is renamed or removed. Any thread.
void recordPart(const QString& part);
void forgetPart(const QString& part);
// Whether `fileName` has the form of such a part file.
bool isPartName(const QString& fileName);

} // namespace PrivateTemp
