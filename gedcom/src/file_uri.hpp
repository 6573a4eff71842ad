// A media file's place as GEDCOM 7.0 writes it, a URI reference, and back. A path that is
// already a URI (it has a scheme) stays as it is; an absolute path becomes a `file:` URI
// (a Windows drive or share path with forward slashes), a relative one a relative reference,
// each percent-encoded. A percent sign that begins an escape is taken as one, so a reference
// that is already encoded is not encoded twice.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvr_gedcom::detail {

std::string file_uri(std::string_view path);

// The path a 7.0 FILE value stands for: a `file:` URI decoded, a reference decoded where
// writing that path gives the reference back; any other value (a web address, an escape that
// decodes to no text) as it stands.
std::string file_path(std::string_view value);

}  // namespace kvr_gedcom::detail
