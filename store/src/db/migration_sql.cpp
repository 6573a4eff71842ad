// The statements of the schema migrations. Every document passes through the same
// batches in the same order, so these texts never change once released; later changes to the
// format are new migrations.
#include "db/migrations.hpp"

namespace kvr_store::migrations {

namespace {

// Facts, notes, tasks and the media, citation and tag links name their owner by `target_kind` and
// `target_id`. That pair can point into several tables, so it carries no foreign key and the
// schema does not clean it up. Deleting person 7 cascades to their names, to relationships with 7
// on either side and on to those relationships' child links, but a fact with ('person', 7) stays
// until a statement removes it. AUTOINCREMENT keeps a new person from getting id 7 and inheriting
// such rows. The cascades themselves run only on connections where SQLite's foreign key
// enforcement is switched on.
constexpr std::string_view V1 = R"sql(
CREATE TABLE person (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  guid TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL DEFAULT '',
  sex TEXT NOT NULL DEFAULT 'U',
  private INTEGER NOT NULL DEFAULT 0,
  birth_display TEXT,
  birth_sort TEXT,
  death_display TEXT,
  death_sort TEXT,
  extension TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE person_name (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  person_id INTEGER NOT NULL REFERENCES person(id) ON DELETE CASCADE,
  kind TEXT NOT NULL DEFAULT 'primary' CHECK (kind IN ('primary', 'alternate')),
  given TEXT,
  surname TEXT,
  prefix TEXT,
  suffix TEXT,
  nickname TEXT,
  preferred INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE place (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  display_name TEXT,
  latitude REAL,
  longitude REAL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE fact_type (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tag TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  class TEXT NOT NULL,
  category TEXT,
  sentence_format TEXT,
  custom INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE fact (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target_kind TEXT NOT NULL CHECK (target_kind IN ('person', 'relationship')),
  target_id INTEGER NOT NULL,
  tag TEXT NOT NULL,
  date_text TEXT,
  date_sort1 TEXT,
  date_sort2 TEXT,
  place_id INTEGER REFERENCES place(id) ON DELETE SET NULL,
  description TEXT,
  status TEXT,
  preferred INTEGER NOT NULL DEFAULT 0,
  private INTEGER NOT NULL DEFAULT 0,
  extension TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE relationship (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  person1_id INTEGER REFERENCES person(id) ON DELETE CASCADE,
  person2_id INTEGER REFERENCES person(id) ON DELETE CASCADE,
  rel_type TEXT NOT NULL DEFAULT 'couple',
  status TEXT NOT NULL DEFAULT '',
  nature TEXT NOT NULL DEFAULT '',
  order1 INTEGER NOT NULL DEFAULT 0,
  order2 INTEGER NOT NULL DEFAULT 0,
  private INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE child_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  child_id INTEGER NOT NULL REFERENCES person(id) ON DELETE CASCADE,
  relationship_id INTEGER NOT NULL REFERENCES relationship(id) ON DELETE CASCADE,
  father_nature TEXT NOT NULL DEFAULT 'birth',
  mother_nature TEXT NOT NULL DEFAULT 'birth',
  child_order INTEGER NOT NULL DEFAULT 0,
  preferred INTEGER NOT NULL DEFAULT 0,
  private INTEGER NOT NULL DEFAULT 0,
  UNIQUE (child_id, relationship_id)
);
CREATE TABLE repository (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  contact TEXT,
  address TEXT,
  phone TEXT,
  email TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE master_source (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL,
  author TEXT,
  publisher_name TEXT,
  publisher_location TEXT,
  publish_date TEXT,
  repository_id INTEGER REFERENCES repository(id) ON DELETE SET NULL,
  call_number TEXT,
  comments TEXT,
  source_type INTEGER NOT NULL DEFAULT 0,
  template_data TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE citation (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  master_source_id INTEGER NOT NULL REFERENCES master_source(id) ON DELETE CASCADE,
  page_number TEXT,
  comment TEXT,
  footnote TEXT,
  abbreviated TEXT,
  include_comment INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE citation_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  citation_id INTEGER NOT NULL REFERENCES citation(id) ON DELETE CASCADE,
  target_kind TEXT NOT NULL CHECK (target_kind IN ('person', 'relationship', 'fact')),
  target_id INTEGER NOT NULL,
  certainty INTEGER NOT NULL DEFAULT 0,
  justification TEXT,
  UNIQUE (citation_id, target_kind, target_id)
);
CREATE TABLE media_item (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  file_name TEXT NOT NULL,
  caption TEXT,
  description TEXT,
  date_text TEXT,
  private INTEGER NOT NULL DEFAULT 0,
  guid TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE media_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  media_item_id INTEGER NOT NULL REFERENCES media_item(id) ON DELETE CASCADE,
  target_kind TEXT NOT NULL CHECK (target_kind IN ('person', 'relationship', 'fact')),
  target_id INTEGER NOT NULL,
  link_order INTEGER NOT NULL DEFAULT 0,
  private INTEGER NOT NULL DEFAULT 0,
  UNIQUE (media_item_id, target_kind, target_id)
);
CREATE TABLE note (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target_kind TEXT NOT NULL CHECK (target_kind IN ('person', 'relationship', 'fact')),
  target_id INTEGER NOT NULL,
  category TEXT NOT NULL DEFAULT '',
  text TEXT,
  private INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE task (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target_kind TEXT CHECK (target_kind IN ('person', 'relationship', 'fact')),
  target_id INTEGER,
  category INTEGER NOT NULL DEFAULT 0,
  priority INTEGER NOT NULL DEFAULT 0,
  due_date TEXT,
  complete INTEGER NOT NULL DEFAULT 0,
  text TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE tag (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  color INTEGER,
  emphasize INTEGER NOT NULL DEFAULT 0,
  is_system INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE tag_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tag_id INTEGER NOT NULL REFERENCES tag(id) ON DELETE CASCADE,
  target_kind TEXT NOT NULL CHECK (target_kind IN ('person', 'relationship', 'fact')),
  target_id INTEGER NOT NULL,
  UNIQUE (tag_id, target_kind, target_id)
);
CREATE TABLE setting (
  name TEXT PRIMARY KEY,
  value TEXT
);
CREATE TABLE change_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  ts TEXT NOT NULL DEFAULT (datetime('now')),
  entity TEXT NOT NULL,
  entity_id INTEGER,
  action TEXT NOT NULL,
  detail TEXT
);
CREATE INDEX ix_person_name_person ON person_name(person_id);
CREATE UNIQUE INDEX ix_place_name ON place(name);
CREATE INDEX ix_fact_target ON fact(target_kind, target_id);
CREATE INDEX ix_fact_tag ON fact(tag);
CREATE INDEX ix_fact_preferred ON fact(target_kind, target_id, tag, preferred);
CREATE INDEX ix_rel_p1 ON relationship(person1_id);
CREATE INDEX ix_rel_p2 ON relationship(person2_id);
CREATE INDEX ix_child_child ON child_link(child_id);
CREATE INDEX ix_child_rel ON child_link(relationship_id);
CREATE INDEX ix_cit_target ON citation_link(target_kind, target_id);
CREATE INDEX ix_media_link_target ON media_link(target_kind, target_id);
CREATE INDEX ix_note_target ON note(target_kind, target_id);
CREATE INDEX ix_task_target ON task(target_kind, target_id);
CREATE INDEX ix_change_log_entity ON change_log(entity, entity_id);
)sql";

// The index is filled from the people already present: its delete triggers remove exactly
// the values they were indexed under, and an index that lacks them is corrupt.
constexpr std::string_view V2 = R"sql(
CREATE TABLE op_history (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  ts TEXT NOT NULL DEFAULT (datetime('now')),
  kind TEXT NOT NULL,
  label TEXT NOT NULL DEFAULT '',
  affected TEXT NOT NULL DEFAULT '[]',
  before_json TEXT NOT NULL DEFAULT '{}',
  after_json TEXT NOT NULL DEFAULT '{}',
  applied INTEGER NOT NULL DEFAULT 1
);
ALTER TABLE person ADD COLUMN soundex TEXT NOT NULL DEFAULT '';
ALTER TABLE person ADD COLUMN given_initial TEXT NOT NULL DEFAULT '';
ALTER TABLE person ADD COLUMN birth_year INTEGER;
ALTER TABLE person ADD COLUMN death_year INTEGER;
CREATE INDEX ix_person_dup ON person(soundex, given_initial);
CREATE VIRTUAL TABLE person_fts USING fts5(
  display_name, birth_display, death_display, content='person', content_rowid='id'
);
CREATE TRIGGER person_fts_ai AFTER INSERT ON person BEGIN
  INSERT INTO person_fts(rowid, display_name, birth_display, death_display)
  VALUES (NEW.id, NEW.display_name, NEW.birth_display, NEW.death_display);
END;
CREATE TRIGGER person_fts_ad AFTER DELETE ON person BEGIN
  INSERT INTO person_fts(person_fts, rowid, display_name, birth_display, death_display)
  VALUES ('delete', OLD.id, OLD.display_name, OLD.birth_display, OLD.death_display);
END;
CREATE TRIGGER person_fts_au AFTER UPDATE ON person BEGIN
  INSERT INTO person_fts(person_fts, rowid, display_name, birth_display, death_display)
  VALUES ('delete', OLD.id, OLD.display_name, OLD.birth_display, OLD.death_display);
  INSERT INTO person_fts(rowid, display_name, birth_display, death_display)
  VALUES (NEW.id, NEW.display_name, NEW.birth_display, NEW.death_display);
END;
INSERT INTO person_fts(person_fts) VALUES ('rebuild');
)sql";

// Lets a list sorted by name without regard to case be read straight from the index, with `id`
// settling ties so that paging has a stable order: 'Ann' with id 4 comes before 'ann' with id 9.
// The `display_name` column itself compares byte by byte, so a query has to spell out COLLATE
// NOCASE in its ORDER BY or comparison, or SQLite cannot use this index for it. NOCASE folds only
// the ASCII letters, so 'Émile' and 'émile' remain different and sort apart.
constexpr std::string_view V3 = R"sql(
CREATE INDEX ix_person_name_ci ON person(display_name COLLATE NOCASE, id);
)sql";

// The new columns have no default, so places that existed before this step read NULL in all three,
// and so does a later insert that leaves them out. Readers must therefore accept NULL as well as
// text. The schema does not check that the two `_json` columns hold valid JSON; that is up to
// whoever writes them. SQLite appends added columns at the end of the table, so these follow
// `updated_at`, and the two place columns of V15 come after them. Code that reads places by
// position depends on that order.
constexpr std::string_view V4 = R"sql(
ALTER TABLE place ADD COLUMN hierarchy_json TEXT;
ALTER TABLE place ADD COLUMN country_code TEXT;
ALTER TABLE place ADD COLUMN alternate_names_json TEXT;
)sql";

// `template_id` means two things here. In `source_template` it is the unique text key, while in
// the other three tables it is an integer that refers to `source_template.id`. With a template
// stored as id 3 and key 'book', its fields and links hold 3, not 'book', so a join must compare
// with `id`; V14 does so, and turns to the text key only for values taken from JSON payloads.
// Deleting a template cascades to its fields, links and templated citations. The unique pair on
// the links still lets one source have several templates; V14 narrows that to one. The JSON
// columns default to an empty array or object, so they parse without a special case.
constexpr std::string_view V5 = R"sql(
CREATE TABLE source_template (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  template_id TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT 'general',
  bibliography_format TEXT NOT NULL,
  short_format TEXT,
  field_definitions TEXT NOT NULL DEFAULT '[]',
  is_builtin INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE source_template_field (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  template_id INTEGER NOT NULL REFERENCES source_template(id) ON DELETE CASCADE,
  field_key TEXT NOT NULL,
  label TEXT NOT NULL,
  field_type TEXT NOT NULL DEFAULT 'text',
  required INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  default_value TEXT,
  hint TEXT
);
CREATE TABLE source_template_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  master_source_id INTEGER NOT NULL REFERENCES master_source(id) ON DELETE CASCADE,
  template_id INTEGER NOT NULL REFERENCES source_template(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (master_source_id, template_id)
);
CREATE TABLE templated_citation (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  master_source_id INTEGER NOT NULL REFERENCES master_source(id) ON DELETE CASCADE,
  template_id INTEGER NOT NULL REFERENCES source_template(id) ON DELETE CASCADE,
  field_values TEXT NOT NULL DEFAULT '{}',
  bibliography_text TEXT,
  short_text TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX ix_source_template_category ON source_template(category);
)sql";

// IF NOT EXISTS keeps a table that is already there, together with its rows, but does not compare
// its columns with these. The table gets its present name, `kvr_metadata`, only in V18, so the
// statements that read and write metadata work once all the steps have run, not between this one
// and that. The primary key on `key` is what the upsert in metadata.cpp conflicts on, and the
// rename carries it over. Because `value` admits no NULL, a key without a value is expressed by
// having no row at all, which is the case `get_metadata` reports as an empty optional.
constexpr std::string_view V6 = R"sql(
CREATE TABLE IF NOT EXISTS osmr_metadata (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// The CHECK admits only the three kinds listed, and SQLite cannot change a CHECK on an existing
// table, so V14 and V17 each rebuild this table to admit more. Both copy the rows with SELECT *,
// which matches columns by position and not by name. The eight columns must therefore stand in the
// same order here and in the two rebuilt versions; with `title` and `url` swapped in one of them,
// the copy would still succeed and store each text in the wrong column. The target has no foreign
// key, so deleting a person leaves their links behind unless something else removes them.
constexpr std::string_view V7 = R"sql(
CREATE TABLE IF NOT EXISTS web_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target_kind TEXT NOT NULL CHECK (target_kind IN ('person', 'relationship', 'fact')),
  target_id INTEGER NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  url TEXT NOT NULL,
  link_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS ix_web_link_target ON web_link(target_kind, target_id);
)sql";

// Covers record kinds that `note` does not admit, and with a different rule: the unique pair
// allows one note per record, where `note` allows a target any number. A second plain insert for
// ('citation', 12) fails, so changing that note means updating its row or using an upsert on the
// pair. The same constraint creates an index on (`target_kind`, `target_id`), which is why no
// separate one is made for finding a record's note. `text` must be present, so a record without a
// note has no row. As with the other targets, no foreign key removes the note along with its
// record.
constexpr std::string_view V8 = R"sql(
CREATE TABLE IF NOT EXISTS record_note (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target_kind TEXT NOT NULL
    CHECK (target_kind IN ('master_source', 'citation', 'repository', 'media_item')),
  target_id INTEGER NOT NULL,
  text TEXT NOT NULL,
  private INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (target_kind, target_id)
);
)sql";

// Dropping a table forgets its autoincrement mark; the rebuilt table takes over the old one
// so that ids of deleted links are never handed out again (undo re-inserts rows by id).
constexpr std::string_view V9 = R"sql(
SAVEPOINT record_media;
CREATE TABLE media_link_v9 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  media_item_id INTEGER NOT NULL REFERENCES media_item(id) ON DELETE CASCADE,
  target_kind TEXT NOT NULL
    CHECK (target_kind IN ('person', 'relationship', 'fact', 'master_source', 'citation')),
  target_id INTEGER NOT NULL,
  link_order INTEGER NOT NULL DEFAULT 0,
  private INTEGER NOT NULL DEFAULT 0,
  UNIQUE (media_item_id, target_kind, target_id)
);
INSERT INTO media_link_v9(id, media_item_id, target_kind, target_id, link_order, private)
  SELECT id, media_item_id, target_kind, target_id, link_order, private
  FROM media_link ORDER BY id;
INSERT INTO sqlite_sequence(name, seq)
  SELECT 'media_link_v9', COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'media_link'), 0)
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'media_link_v9');
UPDATE sqlite_sequence
  SET seq = MAX(seq, COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'media_link'), 0))
  WHERE name = 'media_link_v9';
DROP TABLE media_link;
ALTER TABLE media_link_v9 RENAME TO media_link;
CREATE INDEX ix_media_link_target ON media_link(target_kind, target_id);
RELEASE record_media;
)sql";

// The pair is the primary key, so a target has at most one number, and person 5 and relationship 5
// are separate rows that do not collide. The reverse is not enforced: nothing here stops two
// targets from holding the same `number`, so whoever assigns numbers has to keep them distinct if
// that matters. Deleting a person does not remove the row, since there is no foreign key. It
// cannot pass to someone else, though, because ids in `person` and `relationship` are
// AUTOINCREMENT and SQLite does not hand out a deleted one again.
constexpr std::string_view V10 = R"sql(
CREATE TABLE IF NOT EXISTS auto_reference (
  target_kind TEXT NOT NULL CHECK (target_kind IN ('person', 'relationship')),
  target_id INTEGER NOT NULL,
  number INTEGER NOT NULL,
  PRIMARY KEY (target_kind, target_id)
);
)sql";

// The change log follows `op_history` through triggers, so an edit and its log row are written by
// the same statement and roll back together. An edit with `affected` '[42,7]' is logged under
// entity_id 42, the first element only; the default '[]' gives NULL, which the column admits. Text
// that is not valid JSON makes json_extract raise an error, and the history insert fails with it.
// On update, 1 to 0 is logged as 'undo' and 0 to 1 as 'redo', while the WHEN clause drops updates
// that set the value it already had. Despite its name, the index orders by `id`, not by `ts`.
constexpr std::string_view V11 = R"sql(
CREATE TRIGGER IF NOT EXISTS change_log_edit_insert AFTER INSERT ON op_history BEGIN
  INSERT INTO change_log(entity, entity_id, action, detail)
  VALUES ('edit', json_extract(NEW.affected, '$[0]'), NEW.kind, NEW.label);
END;
CREATE TRIGGER IF NOT EXISTS change_log_edit_undo AFTER UPDATE OF applied ON op_history
WHEN OLD.applied IS NOT NEW.applied BEGIN
  INSERT INTO change_log(entity, entity_id, action, detail)
  VALUES ('edit', json_extract(NEW.affected, '$[0]'),
          CASE WHEN NEW.applied = 0 THEN 'undo' ELSE 'redo' END, NEW.label);
END;
CREATE INDEX IF NOT EXISTS ix_change_log_ts ON change_log(entity, id);
)sql";

// A NULL `end_year` marks an event with no span, such as the telephone patent of 1876. Comparisons
// with NULL are not true, so a filter like end_year >= 1870 skips that event; use
// COALESCE(end_year, start_year) to treat it as lasting one year. The CHECK lets NULL through and
// refuses an end before the start. The table and index tolerate being there already, but the seed
// rows are a plain insert with no unique column to conflict on, so running this text twice would
// store each event twice. Without AUTOINCREMENT, the highest id can be used again once its row is
// deleted.
constexpr std::string_view V12 = R"sql(
CREATE TABLE IF NOT EXISTS historical_event (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  start_year INTEGER NOT NULL,
  end_year INTEGER,
  place TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  hidden INTEGER NOT NULL DEFAULT 0,
  CHECK (end_year IS NULL OR end_year >= start_year)
);
CREATE INDEX IF NOT EXISTS ix_historical_event_year ON historical_event(start_year, end_year);
INSERT INTO historical_event(name, start_year, end_year, place, description, hidden) VALUES
  ('French Revolution', 1789, 1799, 'France',
   'The monarchy is overthrown and France becomes a republic.', 0),
  ('Louisiana Purchase', 1803, NULL, 'United States',
   'The United States buys the Louisiana territory from France, doubling its size.', 0),
  ('War of 1812', 1812, 1815, 'North America',
   'War between the United States and the United Kingdom and its colonies.', 0),
  ('Battle of Waterloo', 1815, NULL, 'Belgium',
   'Final defeat of Napoleon; the Napoleonic Wars end.', 0),
  ('First intercity passenger railway', 1830, NULL, 'England',
   'The Liverpool and Manchester Railway opens.', 0),
  ('Great Famine in Ireland', 1845, 1852, 'Ireland',
   'Potato blight causes mass starvation and emigration.', 0),
  ('Revolutions of 1848', 1848, 1849, 'Europe',
   'Uprisings spread across many European states.', 0),
  ('California Gold Rush', 1848, 1855, 'California, United States',
   'Hundreds of thousands move west in search of gold.', 0),
  ('American Civil War', 1861, 1865, 'United States',
   'War between the Union and the Confederate states.', 0),
  ('Slavery abolished in the United States', 1865, NULL, 'United States',
   'The Thirteenth Amendment is ratified.', 0),
  ('First transcontinental railroad completed', 1869, NULL, 'United States',
   'Rail travel becomes possible from coast to coast.', 0),
  ('Telephone patented', 1876, NULL, 'United States',
   'The first telephone patent is granted.', 0),
  ('Ellis Island immigration station', 1892, 1954, 'New York, United States',
   'The main entry point for immigrants to the United States.', 0),
  ('First powered airplane flight', 1903, NULL, 'North Carolina, United States',
   'The Wright brothers make the first controlled powered flight.', 0),
  ('Sinking of the Titanic', 1912, NULL, 'North Atlantic Ocean',
   'The liner sinks on its first voyage; more than 1,500 people die.', 0),
  ('First World War', 1914, 1918, 'Worldwide',
   'Global war centred on Europe.', 0),
  ('Influenza pandemic', 1918, 1920, 'Worldwide',
   'An influenza pandemic kills tens of millions of people.', 0),
  ('Great Depression', 1929, 1939, 'Worldwide',
   'Worldwide economic depression following the 1929 stock market crash.', 0),
  ('Second World War', 1939, 1945, 'Worldwide',
   'The deadliest war in history.', 0),
  ('Partition of India', 1947, NULL, 'South Asia',
   'British India is divided into India and Pakistan.', 0),
  ('Korean War', 1950, 1953, 'Korea',
   'War between North and South Korea and their allies.', 0),
  ('First artificial satellite', 1957, NULL, 'Worldwide',
   'Sputnik 1 is launched into orbit.', 0),
  ('First crewed Moon landing', 1969, NULL, 'Moon',
   'Apollo 11 astronauts walk on the Moon.', 0),
  ('Fall of the Berlin Wall', 1989, NULL, 'Germany',
   'The border between East and West Berlin opens.', 0),
  ('World Wide Web opens to the public', 1991, NULL, 'Worldwide',
   'The web becomes publicly available.', 0);
)sql";

// The partial index allows one portrait per person and ignores links to other kinds. To change a
// portrait, clear the old flag before setting the new one, or the index refuses the second. The
// update then picks for each person the image link with the lowest `link_order`, then the lowest
// `id`. Given link 9 (order 0, scan.pdf), link 6 (order 0, B.JPG) and link 4 (order 1, a.png), the
// PDF is filtered out and 6 wins, its name matching because it is lowercased first. A person
// without images adds a NULL to the IN list, which matches no link.
constexpr std::string_view V13 = R"sql(
ALTER TABLE media_link ADD COLUMN portrait INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS ux_media_link_portrait ON media_link(target_id)
  WHERE target_kind = 'person' AND portrait = 1;
UPDATE media_link SET portrait = 1 WHERE id IN (
  SELECT (SELECT ml.id FROM media_link ml JOIN media_item mi ON mi.id = ml.media_item_id
          WHERE ml.target_kind = 'person' AND ml.target_id = p.id
            AND (lower(mi.file_name) LIKE '%.jpg' OR lower(mi.file_name) LIKE '%.jpeg'
                 OR lower(mi.file_name) LIKE '%.png' OR lower(mi.file_name) LIKE '%.gif'
                 OR lower(mi.file_name) LIKE '%.bmp' OR lower(mi.file_name) LIKE '%.webp')
          ORDER BY ml.link_order, ml.id LIMIT 1)
  FROM person p);
)sql";

// Takes the older template data of sources over into the template tables. Legacy payloads are
// kept in source_template_legacy; whatever cannot be taken over unambiguously is left as it
// was and described in source_template_conflict for the user to review.
constexpr std::string_view V14 = R"sql(
ALTER TABLE source_template_link ADD COLUMN field_values TEXT NOT NULL DEFAULT '{}';
ALTER TABLE source_template_field ADD COLUMN citation_specific INTEGER NOT NULL DEFAULT 0;
UPDATE source_template_field SET citation_specific = 1
  WHERE field_type IN ('page', 'url') OR field_key IN ('page', 'detail', 'text', 'url');
ALTER TABLE citation ADD COLUMN template_values TEXT NOT NULL DEFAULT '{}';
ALTER TABLE citation ADD COLUMN template_generated TEXT;
ALTER TABLE source_template ADD COLUMN full_format TEXT;

CREATE TABLE source_template_legacy (
  id INTEGER PRIMARY KEY,
  master_source_id INTEGER NOT NULL,
  origin TEXT NOT NULL,
  payload TEXT NOT NULL
);
INSERT INTO source_template_legacy(master_source_id, origin, payload)
  SELECT c.master_source_id, s.name, COALESCE(s.value, '')
  FROM setting s JOIN citation c ON c.id = CAST(substr(s.name, 19) AS INTEGER)
  WHERE substr(s.name, 1, 18) = 'citation-template:' AND s.name = 'citation-template:' || c.id
  ORDER BY c.id;
INSERT INTO source_template_legacy(master_source_id, origin, payload)
  SELECT tc.master_source_id, 'templated_citation:' || tc.id,
         json_object('template_id', st.template_id, 'field_values', json(tc.field_values))
  FROM templated_citation tc LEFT JOIN source_template st ON st.id = tc.template_id
  WHERE CASE WHEN json_valid(tc.field_values) THEN json_type(tc.field_values) END = 'object'
  ORDER BY tc.id;
INSERT INTO source_template_legacy(master_source_id, origin, payload)
  SELECT l.master_source_id, 'source_template_link:' || l.id,
         json_object('template_id', st.template_id)
  FROM source_template_link l LEFT JOIN source_template st ON st.id = l.template_id
  ORDER BY l.id;

UPDATE citation SET template_values = COALESCE(
  (SELECT json_extract(s.value, '$.field_values') FROM setting s
   WHERE s.name = 'citation-template:' || citation.id
     AND CASE WHEN json_valid(s.value) THEN json_type(s.value, '$.field_values') END = 'object'),
  '{}');

CREATE TABLE source_template_conflict (
  id INTEGER PRIMARY KEY,
  master_source_id INTEGER NOT NULL,
  message TEXT NOT NULL,
  resolved INTEGER NOT NULL DEFAULT 0
);
INSERT INTO source_template_conflict(master_source_id, message)
  SELECT master_source_id,
         'Legacy citations disagree about the source template; all original assignments and values are retained.'
  FROM source_template_legacy
  GROUP BY master_source_id
  HAVING COUNT(DISTINCT CASE WHEN json_valid(payload)
                             THEN json_extract(payload, '$.template_id') END) > 1
      OR SUM(CASE WHEN json_valid(payload) THEN 0 ELSE 1 END) > 0
  ORDER BY master_source_id;

DELETE FROM source_template_link;
INSERT INTO source_template_link(master_source_id, template_id)
  SELECT named.master_source_id,
         (SELECT MIN(st.id) FROM source_template st WHERE st.template_id = named.template_id)
  FROM (SELECT master_source_id,
               MAX(CASE WHEN json_valid(payload) THEN json_extract(payload, '$.template_id') END)
                 AS template_id
        FROM source_template_legacy
        WHERE master_source_id NOT IN (SELECT master_source_id FROM source_template_conflict)
        GROUP BY master_source_id) named
  WHERE named.master_source_id IN (SELECT id FROM master_source)
    AND EXISTS (SELECT 1 FROM source_template st WHERE st.template_id = named.template_id)
  ORDER BY named.master_source_id;
CREATE UNIQUE INDEX ix_one_template_per_source ON source_template_link(master_source_id);

INSERT INTO citation(master_source_id, page_number, comment, footnote, abbreviated,
                     include_comment, template_values)
  SELECT master_source_id, json_extract(field_values, '$.page'),
         json_extract(field_values, '$.text'), bibliography_text, short_text, 0, field_values
  FROM templated_citation
  WHERE CASE WHEN json_valid(field_values) THEN json_type(field_values) END = 'object'
  ORDER BY id;

INSERT INTO source_template_conflict(master_source_id, message)
  SELECT DISTINCT l.master_source_id,
         'A legacy template is unavailable; the original payload is retained for review.'
  FROM source_template_legacy l
  WHERE CASE WHEN json_valid(l.payload) THEN json_extract(l.payload, '$.template_id') END
          IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM source_template st
                    WHERE st.template_id = CASE WHEN json_valid(l.payload)
                                                THEN json_extract(l.payload, '$.template_id') END)
  ORDER BY l.master_source_id;

CREATE TEMP TABLE legacy_field_value (master_source_id INTEGER, key TEXT, value);
INSERT INTO legacy_field_value(master_source_id, key, value)
  SELECT l.master_source_id, fv.key, fv.value
  FROM source_template_legacy l,
       json_each(CASE WHEN json_valid(l.payload)
                      THEN CASE WHEN json_type(l.payload, '$.field_values') = 'object'
                                THEN json_extract(l.payload, '$.field_values') END END) fv
  WHERE fv.key NOT IN ('page', 'detail', 'text', 'url')
    AND NOT EXISTS (
      SELECT 1 FROM source_template st JOIN source_template_field f ON f.template_id = st.id
      WHERE st.template_id = json_extract(l.payload, '$.template_id')
        AND f.field_key = fv.key AND f.field_type IN ('page', 'url'))
  ORDER BY l.id;

UPDATE source_template_link SET field_values = COALESCE(
  (SELECT json_group_object(key, value) FROM (
     SELECT v.key AS key, MIN(v.value) AS value FROM legacy_field_value v
     WHERE v.master_source_id = source_template_link.master_source_id
       AND v.key NOT IN ('title', 'author', 'publisher', 'publisher_location',
                         'publisher_place', 'published_date', 'repository')
     GROUP BY v.key HAVING COUNT(DISTINCT quote(v.value)) = 1
     ORDER BY v.key)),
  '{}');

INSERT INTO source_template_conflict(master_source_id, message)
  SELECT master_source_id,
         'Legacy citations disagree about shared field "' || key ||
         '"; original values are retained for review.'
  FROM legacy_field_value
  GROUP BY master_source_id, key HAVING COUNT(DISTINCT quote(value)) > 1
  ORDER BY master_source_id, key;

UPDATE master_source SET
  author = CASE WHEN trim(COALESCE(author, '')) <> '' THEN trim(author) ELSE
    (SELECT MIN(v.value) FROM legacy_field_value v
     WHERE v.master_source_id = master_source.id AND v.key = 'author'
     HAVING COUNT(DISTINCT quote(v.value)) = 1) END,
  publisher_name = CASE WHEN trim(COALESCE(publisher_name, '')) <> '' THEN trim(publisher_name) ELSE
    (SELECT MIN(v.value) FROM legacy_field_value v
     WHERE v.master_source_id = master_source.id AND v.key = 'publisher'
     HAVING COUNT(DISTINCT quote(v.value)) = 1) END,
  publisher_location = CASE WHEN trim(COALESCE(publisher_location, '')) <> ''
                            THEN trim(publisher_location) ELSE
    (SELECT MIN(v.value) FROM legacy_field_value v
     WHERE v.master_source_id = master_source.id
       AND v.key IN ('publisher_location', 'publisher_place')
     HAVING COUNT(DISTINCT quote(v.value)) = 1) END,
  publish_date = CASE WHEN trim(COALESCE(publish_date, '')) <> '' THEN trim(publish_date) ELSE
    (SELECT MIN(v.value) FROM legacy_field_value v
     WHERE v.master_source_id = master_source.id AND v.key = 'published_date'
     HAVING COUNT(DISTINCT quote(v.value)) = 1) END;

-- A blank title whose legacy values disagree stays as it is (the column admits no NULL) and
-- is offered for review instead.
INSERT INTO source_template_conflict(master_source_id, message)
  SELECT ms.id,
         'Legacy citations disagree about the title of this source; the title is left unchanged for review.'
  FROM master_source ms
  WHERE trim(COALESCE(ms.title, '')) = ''
    AND (SELECT COUNT(DISTINCT quote(v.value)) FROM legacy_field_value v
         WHERE v.master_source_id = ms.id AND v.key = 'title') > 1
  ORDER BY ms.id;
UPDATE master_source SET title = COALESCE(
  (SELECT MIN(v.value) FROM legacy_field_value v
   WHERE v.master_source_id = master_source.id AND v.key = 'title'
   HAVING COUNT(DISTINCT quote(v.value)) = 1), title)
  WHERE trim(COALESCE(title, '')) = '';

INSERT INTO repository(name)
  SELECT agreed.value FROM (
    SELECT master_source_id, MIN(value) AS value FROM legacy_field_value
    WHERE key = 'repository'
    GROUP BY master_source_id HAVING COUNT(DISTINCT quote(value)) = 1) agreed
  WHERE trim(COALESCE(agreed.value, '')) <> ''
    AND agreed.value NOT IN (SELECT name FROM repository)
  GROUP BY agreed.value
  ORDER BY MIN(agreed.master_source_id);
UPDATE master_source SET repository_id = (
  SELECT MIN(r.id) FROM repository r WHERE r.name = (
    SELECT MIN(v.value) FROM legacy_field_value v
    WHERE v.master_source_id = master_source.id AND v.key = 'repository'
      AND v.value IN (SELECT name FROM repository)
    HAVING COUNT(DISTINCT quote(v.value)) = 1))
  WHERE repository_id IS NULL;
DROP TABLE temp.legacy_field_value;

UPDATE citation SET template_generated =
  (SELECT json_object('template_id', json_extract(s.value, '$.template_id'),
                      'footnote', citation.footnote, 'abbreviated', citation.abbreviated)
   FROM setting s
   WHERE s.name = 'citation-template:' || citation.id
     AND CASE WHEN json_valid(s.value) THEN json_type(s.value, '$.field_values') END = 'object');

UPDATE setting SET value = json_set(value, '$.reference_note',
    (SELECT c.footnote FROM citation c WHERE setting.name = 'citation-extra:' || c.id))
  WHERE name IN (SELECT 'citation-extra:' || id FROM citation
                 WHERE template_generated IS NULL AND trim(COALESCE(footnote, '')) <> '')
    AND CASE WHEN json_valid(value) THEN json_type(value) END = 'object'
    AND COALESCE(json_type(value, '$.reference_note'), 'null') = 'null';
INSERT INTO setting(name, value)
  SELECT 'citation-extra:' || c.id, json_object('reference_note', c.footnote)
  FROM citation c
  WHERE c.template_generated IS NULL AND trim(COALESCE(c.footnote, '')) <> ''
    AND NOT EXISTS (SELECT 1 FROM setting s WHERE s.name = 'citation-extra:' || c.id)
  ORDER BY c.id;

INSERT INTO source_template_conflict(master_source_id, message)
  SELECT master_source_id,
         'Invalid legacy template field JSON is preserved in the staging table for review.'
  FROM templated_citation
  WHERE COALESCE(CASE WHEN json_valid(field_values) THEN json_type(field_values) END, '')
          <> 'object'
  ORDER BY id;

ALTER TABLE web_link RENAME TO web_link_v14;
CREATE TABLE web_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target_kind TEXT NOT NULL
    CHECK (target_kind IN ('person', 'relationship', 'fact', 'master_source', 'repository')),
  target_id INTEGER NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  url TEXT NOT NULL,
  link_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
INSERT INTO web_link SELECT * FROM web_link_v14 ORDER BY id;
INSERT INTO sqlite_sequence(name, seq)
  SELECT 'web_link', COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'web_link_v14'), 0)
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'web_link');
UPDATE sqlite_sequence
  SET seq = MAX(seq, COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'web_link_v14'), 0))
  WHERE name = 'web_link';
DROP TABLE web_link_v14;
CREATE INDEX ix_web_link_target ON web_link(target_kind, target_id);

CREATE TRIGGER cleanup_gedcom_person AFTER DELETE ON person BEGIN
  DELETE FROM setting WHERE name = 'gedcom-extra:person:' || OLD.id;
END;
CREATE TRIGGER cleanup_gedcom_relationship AFTER DELETE ON relationship BEGIN
  DELETE FROM setting WHERE name = 'gedcom-extra:relationship:' || OLD.id;
END;
CREATE TRIGGER cleanup_gedcom_fact AFTER DELETE ON fact BEGIN
  DELETE FROM setting WHERE name = 'gedcom-extra:fact:' || OLD.id;
END;
CREATE TRIGGER cleanup_gedcom_master_source AFTER DELETE ON master_source BEGIN
  DELETE FROM setting WHERE name = 'gedcom-extra:master_source:' || OLD.id;
END;
CREATE TRIGGER cleanup_gedcom_repository AFTER DELETE ON repository BEGIN
  DELETE FROM setting WHERE name = 'gedcom-extra:repository:' || OLD.id;
END;
CREATE TRIGGER cleanup_gedcom_media_item AFTER DELETE ON media_item BEGIN
  DELETE FROM setting WHERE name = 'gedcom-extra:media_item:' || OLD.id;
END;
)sql";

// SQLite accepts a NOT NULL column on an existing table only with a default that is not NULL, so
// three of these carry one, while `standardized_name` may be NULL and starts that way. Adding a
// column does not rewrite the rows: older media items take '[]' and the edits object from the
// schema each time they are read. Changing a default in this text would thus give different values
// in documents migrated before and after the change. The edits default names all five members with
// 0, so code reading them finds numbers even for an item that was never edited.
constexpr std::string_view V15 = R"sql(
ALTER TABLE place ADD COLUMN standardized_name TEXT;
ALTER TABLE place ADD COLUMN locality_verified INTEGER NOT NULL DEFAULT 0;
ALTER TABLE media_item ADD COLUMN categories_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE media_item ADD COLUMN edits_json TEXT NOT NULL
  DEFAULT '{"rotation":0,"left":0,"top":0,"right":0,"bottom":0}';
)sql";

// Notes written before this step read as 'plain', so older text that happens to contain markup
// characters keeps its literal meaning. An insert that leaves `format` out gets the same value.
// The column goes into both tables because notes are split by target: `note` holds those of
// people, relationships and facts, `record_note` those of sources, citations, repositories and
// media items. The two CHECK lists should stay equal, so that a format accepted for one kind of
// note is accepted for the other. Admitting a third format would take a rebuild of both tables, as
// V17 does for `task`.
constexpr std::string_view V16 = R"sql(
ALTER TABLE note ADD COLUMN format TEXT NOT NULL DEFAULT 'plain'
  CHECK (format IN ('plain', 'markup'));
ALTER TABLE record_note ADD COLUMN format TEXT NOT NULL DEFAULT 'plain'
  CHECK (format IN ('plain', 'markup'));
)sql";

// Both tables are rebuilt to widen their CHECK. SELECT * copies by position, so the new columns
// must keep the old order. The rename also renames the old table's mark in `sqlite_sequence`, and
// copying sets the new mark only to the highest id still present. If task 12 is the last one left
// but 20 was once used, the UPDATE takes MAX(12, 20) and the next task gets 21; the guarded INSERT
// supplies a mark where the new table has none, as can happen with no rows to copy. The index
// comes after the DROP because its name belongs to the old table until then.
constexpr std::string_view V17 = R"sql(
ALTER TABLE task RENAME TO task_v16;
CREATE TABLE task (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target_kind TEXT CHECK (target_kind IN ('person', 'relationship', 'fact', 'master_source',
                                          'citation', 'repository', 'media_item', 'place')),
  target_id INTEGER,
  category INTEGER NOT NULL DEFAULT 0,
  priority INTEGER NOT NULL DEFAULT 0,
  due_date TEXT,
  complete INTEGER NOT NULL DEFAULT 0,
  text TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
INSERT INTO task SELECT * FROM task_v16 ORDER BY id;
INSERT INTO sqlite_sequence(name, seq)
  SELECT 'task', COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'task_v16'), 0)
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'task');
UPDATE sqlite_sequence
  SET seq = MAX(seq, COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'task_v16'), 0))
  WHERE name = 'task';
DROP TABLE task_v16;
CREATE INDEX ix_task_target ON task(target_kind, target_id);

ALTER TABLE web_link RENAME TO web_link_v16;
CREATE TABLE web_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target_kind TEXT NOT NULL
    CHECK (target_kind IN ('person', 'relationship', 'fact', 'master_source', 'citation',
                           'repository', 'media_item', 'place')),
  target_id INTEGER NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  url TEXT NOT NULL,
  link_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
INSERT INTO web_link SELECT * FROM web_link_v16 ORDER BY id;
INSERT INTO sqlite_sequence(name, seq)
  SELECT 'web_link', COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'web_link_v16'), 0)
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'web_link');
UPDATE sqlite_sequence
  SET seq = MAX(seq, COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'web_link_v16'), 0))
  WHERE name = 'web_link';
DROP TABLE web_link_v16;
CREATE INDEX ix_web_link_target ON web_link(target_kind, target_id);
)sql";

// The rename keeps the rows and the primary key, so metadata written under the old name is found
// under the new one. It needs the table from V6 and fails if `kvr_metadata` already exists; having
// no IF EXISTS form, it can run only once per document. Putting the new name into V6 instead would
// not do: a document already past that step would never run the changed text and would keep the
// old table, while metadata.cpp asks only for the new one.
constexpr std::string_view V18 = R"sql(
ALTER TABLE osmr_metadata RENAME TO kvr_metadata;
)sql";

// The people list's family order kept with each person: the surname of the name the list goes
// by (the preferred one with the lowest id, else the lowest id), the display name in its place
// when that is empty or absent, and the given name, empty when absent. A table ordered by the
// key, kept in step by triggers, makes a page of the list a walk along it; it holds the display
// name too, so that the list's search is answered from it and only the page's rows read the
// person. Being its own order, it needs no index, which the integrity check at every open
// would compare row by row with its table.
constexpr std::string_view V19 = R"sql(
ALTER TABLE person ADD COLUMN family_surname TEXT NOT NULL DEFAULT '';
ALTER TABLE person ADD COLUMN family_given TEXT NOT NULL DEFAULT '';
UPDATE person SET
  family_surname = COALESCE((SELECT NULLIF(n.surname, '') FROM person_name n
    WHERE n.person_id = person.id ORDER BY n.preferred DESC, n.id LIMIT 1), display_name),
  family_given = COALESCE((SELECT n.given FROM person_name n
    WHERE n.person_id = person.id ORDER BY n.preferred DESC, n.id LIMIT 1), '');
CREATE TABLE person_family_key (
  surname TEXT NOT NULL COLLATE NOCASE,
  given TEXT NOT NULL COLLATE NOCASE,
  person_id INTEGER NOT NULL,
  display_name TEXT NOT NULL,
  PRIMARY KEY (surname, given, person_id)
) WITHOUT ROWID;
INSERT INTO person_family_key(surname, given, person_id, display_name)
  SELECT family_surname, family_given, id, display_name FROM person
  ORDER BY family_surname COLLATE NOCASE, family_given COLLATE NOCASE, id;
CREATE TRIGGER person_family_key_ai AFTER INSERT ON person BEGIN
  INSERT INTO person_family_key(surname, given, person_id, display_name)
  VALUES (NEW.family_surname, NEW.family_given, NEW.id, NEW.display_name);
END;
CREATE TRIGGER person_family_key_ad AFTER DELETE ON person BEGIN
  DELETE FROM person_family_key
  WHERE surname = OLD.family_surname AND given = OLD.family_given AND person_id = OLD.id;
END;
CREATE TRIGGER person_family_key_au
AFTER UPDATE OF id, display_name, family_surname, family_given ON person BEGIN
  DELETE FROM person_family_key
  WHERE surname = OLD.family_surname AND given = OLD.family_given AND person_id = OLD.id;
  INSERT INTO person_family_key(surname, given, person_id, display_name)
  VALUES (NEW.family_surname, NEW.family_given, NEW.id, NEW.display_name);
END;
)sql";

}  // namespace

// Order matters as well as number, since later steps build on earlier ones. V13 adds `portrait` to
// the `media_link` that V9 rebuilt from a fixed column list; run the other way round, the rebuild
// would lose the flag. V14 moves data out of the V5 template tables and widens the V7 `web_link`,
// which V17 then rebuilds again, and V18 renames the table of V6. V19 fills its name columns
// before creating its triggers, so `person_family_key` is filled once, by its own insert. A new
// step goes at the end with the next number, and the array size grows with it.
const std::array<Migration, 19> MIGRATIONS = {{
    {1, V1},   {2, V2},   {3, V3},   {4, V4},   {5, V5},   {6, V6},   {7, V7},
    {8, V8},   {9, V9},   {10, V10}, {11, V11}, {12, V12}, {13, V13}, {14, V14},
    {15, V15}, {16, V16}, {17, V17}, {18, V18}, {19, V19},
}};

}  // namespace kvr_store::migrations
