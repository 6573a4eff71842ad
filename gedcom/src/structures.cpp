// The readers of the structures that stand under many records: facts, citations and media.
#include <algorithm>
#include <array>
#include <charconv>
#include <variant>

#include "extras_internal.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_gedcom/reader.hpp"
#include "node_util.hpp"
#include "reader_internal.hpp"

namespace kvr_gedcom {

using detail::first_child;
using detail::first_text;
using detail::is_pointer;
using detail::LineRef;
using detail::marked_private;
using detail::strip_at;

namespace {

constexpr std::array<std::string_view, 7> FACT_KNOWN = {"DATE", "PLAC", "NOTE", "SOUR",
                                                        "OBJE", "TYPE", "TEXT"};
constexpr std::array<std::string_view, 5> CITATION_KNOWN = {"PAGE", "DATA", "QUAY", "OBJE", "NOTE"};
constexpr std::array<std::string_view, 5> MEDIA_KNOWN = {"FILE", "TITL", "NOTE", "_KVR_DESCRIPTION",
                                                         "_KVR_RECORD_NOTE"};

constexpr std::string_view BLANK_LINE = "\n\n";

// Puts a blank line between texts but none before the first: "a" and then "b" give "a\n\nb".
void join_to(OptionalText& joined, const Text& text) {
  if (joined) {
    joined = *joined + BLANK_LINE + text;
  } else {
    joined = text;
  }
}

// QUAY: a signed decimal number, kept only from 0 to 3.
std::optional<std::uint32_t> read_quality(LineRef citation) {
  auto quay = first_child(citation, "QUAY");
  if (!quay || !quay->value()) return std::nullopt;
  // Only the first QUAY counts. The range is checked on the signed 64-bit number, before it is
  // narrowed: "2" gives 2, while "4", "-1" and text that is no number all give nothing.
  const auto number = kvr_core::parse_number<std::int64_t>(kvr_core::unicode::trim(*quay->value()));
  if (!number || *number < 0 || *number > 3) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

GMediaFile read_media_file(LineRef file, const OptionalText& object_title) {
  GMediaFile out;
  if (auto text = file.text_value()) out.file = *text;
  if (auto form = first_child(file, "FORM")) {
    out.format = form->text_value();
    out.medium = first_text(*form, "MEDI");
    // MEDI wins when a FORM has both; TYPE is looked at only without it.
    if (!out.medium) out.medium = first_text(*form, "TYPE");
  }
  out.title = first_text(file, "TITL");
  // The title of the whole object stands in only for a file that has none of its own.
  if (!out.title) out.title = object_title;
  return out;
}

// Whether two date texts read as the same date.
bool same_date(std::string_view a, std::string_view b) {
  const kvr_core::date::DateValue first = kvr_core::date::parse_date(a);
  // The sort keys are compared, not the texts, so two spellings of one date can match. When `a`
  // reads as a mere phrase the answer is no, even for equal texts.
  return !std::holds_alternative<kvr_core::date::Phrase>(first.kind) &&
         first.sort_keys() == kvr_core::date::parse_date(b).sort_keys();
}

// GEDCOM 7.0 says in a DATE's PHRASE what the date cannot: an empty DATE with a PHRASE is a
// date that is only words, and a PHRASE that reads as the DATE itself is how the user wrote
// it. Either is the fact's date text, and its line is no longer kept; any other PHRASE stays
// a kept line of the DATE.
void take_date_phrase(LineRef line, GFact& fact, ExchangeExtras& extras) {
  // Needs `fact.date` already read and `extras` already filled: the first decides whether the
  // PHRASE may take its place, and the second holds the kept line that is then removed.
  const auto date = first_child(line, "DATE");
  if (!date) return;
  const auto phrase_line = first_child(*date, "PHRASE");
  if (!phrase_line) return;
  OptionalText phrase = phrase_line->text_value();
  // A DATE without text takes any PHRASE, and a DATE with text takes only one that reads as the
  // same date. Returning here leaves `extras` as it was, so the PHRASE is still kept there.
  if (!phrase || (fact.date && !same_date(*fact.date, *phrase))) return;
  fact.date = std::move(phrase);
  for (auto entry = extras.nested_unknown.begin(); entry != extras.nested_unknown.end(); ++entry) {
    // Occurrence 0 is the first DATE, the one `first_child` found above; what is kept of a later
    // DATE stays.
    if (entry->tag != "DATE" || entry->occurrence != 0) continue;
    auto kept = std::find_if(entry->children.begin(), entry->children.end(),
                             [](const Node& child) { return child.tag == "PHRASE"; });
    if (kept != entry->children.end()) entry->children.erase(kept);
    // An entry with nothing left under it goes too. Erasing it leaves `entry` invalid, so the loop
    // must end right after.
    if (entry->children.empty() && entry->nested.empty()) extras.nested_unknown.erase(entry);
    break;
  }
}

}  // namespace

namespace detail {

void fill_fact(LineRef line, GFact& fact) {
  fact.tag = line.tag();
  fact.value = line.text_value();
  // The line's own value comes first; a TEXT line below is used only when there is none.
  if (!fact.value) fact.value = first_text(line, "TEXT");
  fact.fact_type = first_text(line, "TYPE");
  fact.date = first_text(line, "DATE");
  fact.place = first_text(line, "PLAC");
  ExchangeExtras extras;
  fill_extras(line, FACT_KNOWN, extras);
  take_date_phrase(line, fact, extras);
  // Every NOTE is its own note: dropping all but the first would lose what the user wrote.
  std::vector<Text> notes;
  std::vector<bool> notes_private;
  detail::read_notes(line, notes, notes_private, extras.note_positions);
  fact.notes = std::move(notes);
  fact.notes_private = std::move(notes_private);
  auto first_note = first_child(line, "NOTE");
  // Tells of the first NOTE line even if it has no text, whereas the first flag in `notes_private`
  // belongs to the first NOTE that has some.
  extras.note_private = first_note && marked_private(*first_note);
  // Moved only now, since the date phrase, the note positions and the privacy flag above are all
  // written into the local `extras`.
  fact.extras = std::move(extras);
  fact.citations = citations_of(line);
  fact.media = detail::media_lines(line);
}

void fill_citation(LineRef line, SourceRef& citation) {
  // A SOUR either points to a source record or carries the source's description as its own text,
  // so just one of the two fields is set here.
  if (is_pointer(line.value())) {
    citation.source = detail::pointer_of(line);
  } else {
    citation.text = line.text_value();
  }
  ExchangeExtras extras;
  fill_extras(line, CITATION_KNOWN, extras);
  citation.extras = std::move(extras);
  citation.page = first_text(line, "PAGE");
  // A citation has a single note field, so the texts of all its NOTE lines are joined in file
  // order, unlike a fact's notes, which stay apart.
  for (LineRef child : line.children()) {
    if (child.tag() != "NOTE") continue;
    if (auto text = child.text_value()) join_to(citation.note, *text);
  }
  if (auto data = first_child(line, "DATA")) citation.data_text = first_text(*data, "TEXT");
  citation.quality = read_quality(line);
  citation.media = detail::media_lines(line);
}

std::vector<SourceRef> citations_of(LineRef node) {
  std::vector<SourceRef> citations;
  for (LineRef child : node.children()) {
    if (child.tag() == "SOUR" && !detail::points_to_void(child)) {
      fill_citation(child, citations.emplace_back());
    }
  }
  return citations;
}

// Appends to three lists that run in parallel. A position counts every NOTE line, also one without
// text: for the notes "a", an empty one and "b", the texts are "a" and "b" and the positions 0 and
// 2.
void read_notes(LineRef node, std::vector<Text>& texts, std::vector<bool>& private_flags,
                std::vector<std::size_t>& positions) {
  std::size_t position = 0;
  for (LineRef child : node.children()) {
    if (child.tag() != "NOTE") continue;
    if (auto text = child.text_value()) {
      texts.push_back(*text);
      private_flags.push_back(marked_private(child));
      positions.push_back(position);
    }
    ++position;
  }
}

std::vector<GMedia> media_lines(LineRef node, std::vector<Text>* files) {
  std::vector<GMedia> media;
  for (LineRef child : node.children()) {
    if (child.tag() != "OBJE") continue;
    fill_media(child, media.emplace_back());
    if (!files) continue;
    // At most one file for each OBJE, and none for one whose first FILE has no text, so indexes in
    // `files` need not match those in `media`.
    if (auto file = first_text(child, "FILE")) files->push_back(*file);
  }
  return media;
}

void fill_media(LineRef node, GMedia& media) {
  ExchangeExtras extras;
  fill_extras(node, MEDIA_KNOWN, extras);
  bool private_note = false;
  for (LineRef child : node.children()) {
    // Private notes are gathered in the extras, all joined, so that they never become the
    // description, which is chosen further down from the other notes.
    if (child.tag() != "NOTE" || !marked_private(child)) continue;
    if (auto text = child.text_value()) {
      join_to(extras.record_note, *text);
      private_note = true;
    }
  }
  if (private_note) extras.note_private = true;
  extras.description_private = false;
  media.extras = std::move(extras);

  media.description = first_text(node, "_KVR_DESCRIPTION");
  if (!media.description) {
    for (LineRef child : node.children()) {
      // Without a _KVR_DESCRIPTION line, the first NOTE not marked private decides, and later ones
      // are not tried.
      if (child.tag() == "NOTE" && !marked_private(child)) {
        media.description = child.text_value();
        break;
      }
    }
  }
  // A node with a cross-reference of its own is named by it; one that merely points to an object
  // takes the name it points to. An object written in place has neither, and `xref` stays unset.
  if (node.xref()) {
    media.xref = node.share(strip_at(*node.xref()));
  } else if (is_pointer(node.value())) {
    media.xref = detail::pointer_of(node);
  }
  // Looked up once: an object may have very many FILE lines.
  const OptionalText title = first_text(node, "TITL");
  for (LineRef child : node.children()) {
    if (child.tag() == "FILE" && child.text_value()) {
      media.files.push_back(read_media_file(child, title));
    }
  }
}

}  // namespace detail

namespace {

// A structure read from a Node through the line-tree readers.
template <typename Structure, typename Fill>
Structure read_node_with(const Node& node, Fill fill) {
  // The tree lives only as long as this call, so `fill` must not leave a LineRef in the structure
  // it fills.
  detail::LineTree tree;
  detail::LineTree::from_node(node, tree);
  Structure out;
  fill(tree.root(), out);
  return out;
}

}  // namespace

GFact read_fact(const Node& line) { return read_node_with<GFact>(line, detail::fill_fact); }

SourceRef read_citation(const Node& line) {
  return read_node_with<SourceRef>(line, detail::fill_citation);
}

// Takes the node above the SOUR lines, whereas `read_citation` takes a SOUR line itself.
std::vector<SourceRef> read_citations(const Node& node) {
  return read_node_with<std::vector<SourceRef>>(
      node, [](LineRef root, std::vector<SourceRef>& out) { out = detail::citations_of(root); });
}

GMedia read_media(const Node& node) { return read_node_with<GMedia>(node, detail::fill_media); }

}  // namespace kvr_gedcom
