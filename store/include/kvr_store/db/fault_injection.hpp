// Test-only switches for the file-publishing code: a hook called at each step, which a crash
// test uses to end a writer process there, and refusals of hard links and renames that stand
// in for file systems without them. All of it is inert until a test sets it.
#pragma once

#include <functional>

namespace kvr_store::fault_injection {

enum class Step {
  Linked,            // the destination is a hard link to the temporary file
  Renamed,           // the temporary file was renamed to the destination
  CopyCreated,       // the copy fallback created the empty destination
  CopyPartial,       // the copy fallback wrote its first block
  Published,         // the destination is complete; the temporary name is removed
  CopyVacuumed,      // save-as wrote the compacted copy under its temporary name
  MediaCopied,       // save-as copied the media files beside the destination
  CopyClosed,        // save-as closed the copy
  BeforePublish,     // save-as or an export flushed its file and is about to publish it
  DocumentFinished,  // a document published in place took its last write; its check follows
  BackupBuilt,       // a backup archive passed its own check under its temporary name
};

void set_hook(std::function<void(Step)> hook);
void reach(Step step);

// Makes hard links, and renames that never replace, fail as on a file system without them.
void refuse(bool links, bool renames);
bool links_refused();
bool renames_refused();

}  // namespace kvr_store::fault_injection
