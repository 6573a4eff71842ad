// Web links: a title and an address on any record a user can select, in an order of their
// own; the rule that tidies a typed address and the one that decides which stored addresses
// may be handed to the system to open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::workflows {

struct WebLink {
  std::int64_t id = 0;
  kvr_core::model::LinkTarget target;
  std::string title;
  std::string url;
  bool operator==(const WebLink&) const = default;
};

Result<std::optional<WebLink>> get_web_link(Store& store, std::int64_t id);
// The record's links in their order; a record that does not exist has none.
Result<std::vector<WebLink>> list_web_links(Store& store,
                                            const kvr_core::model::LinkTarget& target);
// "Edit web link" with an id (the target is then ignored), else "Add web link" after the last
// of the target's links. The id of the link.
Result<std::int64_t> save_web_link(Store& store, std::optional<std::int64_t> id,
                                   const std::optional<kvr_core::model::LinkTarget>& target,
                                   std::string_view title, std::string_view url);
// "Delete web link"; the others keep their order numbers.
Result<void> delete_web_link(Store& store, std::int64_t id);

// The address to store: trimmed, refused when blank or holding white space or control
// characters, "https://" put in front unless it has a scheme ("://" anywhere) or is a mailto:
// address. Other schemes are stored as typed; is_openable_web_address guards what leaves.
Result<std::string> normalize_web_address(std::string_view text);
// Only an http or https address with a host part and no white space or control character may
// be opened, and then only passed as one argument, never through a shell.
bool is_openable_web_address(std::string_view text);

void append_json(std::string& out, const WebLink& link);

}  // namespace kvr_store::workflows
