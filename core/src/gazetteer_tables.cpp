// The built-in country, region and seed locality tables of the offline gazetteer.
#include "kvr_core/gazetteer.hpp"

namespace kvr_core::gazetteer {
namespace {

// Supplies the fixed place data from which a gazetteer can recognise countries and regions by name
// and place a few localities without a network. Each ALT_ array holds extra spellings for one
// place and is attached to a single row of COUNTRIES or REGIONS, beside that row's primary name.
// Two-letter country codes tie the three tables together: a region or locality row carries the
// code of a row in COUNTRIES. The arrays are constexpr with static storage, so they are ready
// before any runtime initialisation of the tables and stay valid until the program ends.
constexpr std::string_view ALT_AT[] = {"Osterreich", "Österreich"};
// An array exists only for a place with at least one extra spelling, because C++ does not let an
// unsized array be initialised from empty braces. Places without one pass {} in their row instead.
// Here the extra spelling adds the article that the primary name leaves out.
constexpr std::string_view ALT_BS[] = {"The Bahamas"};
// A string_view measures bytes, not letters: in UTF-8, "België" has six letters but seven bytes.
// Keep this source and the compiler's execution character set in UTF-8, or accented entries will
// not equal UTF-8 input.
constexpr std::string_view ALT_BE[] = {"Belgique", "België"};
constexpr std::string_view ALT_BJ[] = {"Dahomey"};
constexpr std::string_view ALT_BA[] = {"Bosnia", "Bosnia-Herzegovina"};
constexpr std::string_view ALT_BW[] = {"Bechuanaland"};
constexpr std::string_view ALT_BR[] = {"Brasil"};
constexpr std::string_view ALT_BN[] = {"Brunei Darussalam"};
// Holds both a former name and a shortened form of the current one; nothing in the data marks
// which is which, so a row cannot say when a name was in use.
constexpr std::string_view ALT_BF[] = {"Upper Volta", "Burkina"};
constexpr std::string_view ALT_BI[] = {"Urundi"};
constexpr std::string_view ALT_CV[] = {"Cape Verde"};
constexpr std::string_view ALT_KH[] = {"Kampuchea"};
constexpr std::string_view ALT_CM[] = {"Cameroun"};
constexpr std::string_view ALT_CN[] = {"People's Republic of China", "Zhongguo"};
// A frequent misspelling, listed as a whole name. It must be compared against a complete place
// part, since a substring search would also hit "British Columbia" and "District of Columbia".
constexpr std::string_view ALT_CO[] = {"Columbia"};
// The two Congo rows are told apart by capital: Kinshasa belongs to CD, Brazzaville to CG.
constexpr std::string_view ALT_CD[] = {"Zaire", "DR Congo", "Congo-Kinshasa"};
// The bare "Congo" is listed here and not under CD, so an exact match on that word alone gives CG.
// Adding it to CD as well would make the answer depend on how a search treats duplicates.
constexpr std::string_view ALT_CG[] = {"Congo-Brazzaville", "Congo"};
constexpr std::string_view ALT_HR[] = {"Hrvatska"};
// Accented and plain forms are separate entries, so that an exact comparison finds either one
// without having to strip accents.
constexpr std::string_view ALT_CZ[] = {"Czech Republic", "Cesko", "Česko"};
constexpr std::string_view ALT_DK[] = {"Danmark"};
// The qualifier matters: "French Somaliland" belongs to DJ, while "British Somaliland" belongs to
// SO.
constexpr std::string_view ALT_DJ[] = {"French Somaliland"};
constexpr std::string_view ALT_EG[] = {"Misr"};
// Keep the full phrase. Shortened to "Guinea" it would equal the primary name of the GN row.
constexpr std::string_view ALT_GQ[] = {"Spanish Guinea"};
constexpr std::string_view ALT_EE[] = {"Eesti"};
constexpr std::string_view ALT_SZ[] = {"Swaziland"};
constexpr std::string_view ALT_ET[] = {"Abyssinia"};
constexpr std::string_view ALT_FI[] = {"Suomi"};
constexpr std::string_view ALT_GM[] = {"The Gambia"};
constexpr std::string_view ALT_DE[] = {"Deutschland"};
constexpr std::string_view ALT_GH[] = {"Gold Coast"};
// Paired with "Dutch Guiana" under SR; the first word alone decides between the two countries.
constexpr std::string_view ALT_GY[] = {"British Guiana"};
constexpr std::string_view ALT_HU[] = {"Magyarorszag", "Magyarország"};
// The plain form is also an ordinary English word, so matching it inside longer text would catch
// names such as "Prince Edward Island".
constexpr std::string_view ALT_IS[] = {"Island", "Ísland"};
constexpr std::string_view ALT_IN[] = {"Bharat"};
constexpr std::string_view ALT_ID[] = {"Dutch East Indies"};
constexpr std::string_view ALT_IR[] = {"Persia"};
constexpr std::string_view ALT_IQ[] = {"Mesopotamia"};
// Covers the state only. "Northern Ireland" is listed under GB, both as an alternate and as a
// region.
constexpr std::string_view ALT_IE[] = {"Eire", "Irish Free State"};
// This spelling is also the primary name of the PS row, so a search by name can meet two rows.
// Checking primary names before alternates gives PS; a single pass in table order reaches IL
// first.
constexpr std::string_view ALT_IL[] = {"Palestine"};
constexpr std::string_view ALT_IT[] = {"Italia"};
// Three variants of one name: without the accent, with it, and without both accent and apostrophe.
// The primary name in the table is the English "Ivory Coast".
constexpr std::string_view ALT_CI[] = {"Cote d'Ivoire", "Côte d'Ivoire", "Cote dIvoire"};
constexpr std::string_view ALT_JP[] = {"Nippon", "Nihon"};
constexpr std::string_view ALT_JO[] = {"Transjordan"};
constexpr std::string_view ALT_KE[] = {"British East Africa"};
constexpr std::string_view ALT_LA[] = {"Lao"};
constexpr std::string_view ALT_LV[] = {"Latvija"};
constexpr std::string_view ALT_LS[] = {"Basutoland"};
constexpr std::string_view ALT_LT[] = {"Lietuva"};
constexpr std::string_view ALT_LU[] = {"Luxemburg"};
constexpr std::string_view ALT_MG[] = {"Malagasy Republic"};
constexpr std::string_view ALT_MW[] = {"Nyasaland"};
constexpr std::string_view ALT_MY[] = {"Malaya"};
// Points to Mali, not to the SD row, whose primary name is "Sudan". A match on the last word alone
// would pick the wrong country.
constexpr std::string_view ALT_ML[] = {"French Sudan"};
constexpr std::string_view ALT_MN[] = {"Outer Mongolia"};
constexpr std::string_view ALT_MZ[] = {"Portuguese East Africa"};
constexpr std::string_view ALT_MM[] = {"Burma"};
constexpr std::string_view ALT_NA[] = {"South West Africa"};
constexpr std::string_view ALT_NL[] = {"Holland", "The Netherlands", "Nederland"};
constexpr std::string_view ALT_MK[] = {"Macedonia"};
constexpr std::string_view ALT_NO[] = {"Norge", "Noreg"};
constexpr std::string_view ALT_PG[] = {"British New Guinea"};
constexpr std::string_view ALT_PH[] = {"Philippine Islands"};
constexpr std::string_view ALT_PL[] = {"Polska"};
constexpr std::string_view ALT_RO[] = {"Rumania"};
// "USSR" and "Soviet Union" resolve to RU alone. Other former Soviet republics, such as Ukraine
// and Estonia, have their own rows and do not carry these names.
constexpr std::string_view ALT_RU[] = {"Russian Federation", "USSR", "Soviet Union",
                                       "Soviet Russia"};
constexpr std::string_view ALT_RW[] = {"Ruanda"};
// The "St" forms here and in the next two arrays have no full stop. An input of "St. Lucia" equals
// neither "St Lucia" nor "Saint Lucia" unless punctuation is dropped first.
constexpr std::string_view ALT_KN[] = {"St Kitts and Nevis"};
constexpr std::string_view ALT_LC[] = {"St Lucia"};
constexpr std::string_view ALT_VC[] = {"St Vincent and the Grenadines"};
constexpr std::string_view ALT_WS[] = {"Western Samoa"};
// The primary name is the unaccented full form, so this array adds the accented full form and a
// short plain one.
constexpr std::string_view ALT_ST[] = {"São Tomé and Príncipe", "Sao Tome"};
// The name of a larger former state, tied to one row only. Croatia, Slovenia and other successor
// states do not list it.
constexpr std::string_view ALT_RS[] = {"Yugoslavia"};
constexpr std::string_view ALT_SK[] = {"Slovak Republic"};
constexpr std::string_view ALT_SO[] = {"British Somaliland"};
// The unqualified name selects KR; the KP row has no alternates and is reached by "North Korea" or
// its code.
constexpr std::string_view ALT_KR[] = {"Korea"};
constexpr std::string_view ALT_ES[] = {"Espana", "España"};
constexpr std::string_view ALT_LK[] = {"Ceylon"};
constexpr std::string_view ALT_SR[] = {"Surinam", "Dutch Guiana"};
constexpr std::string_view ALT_SE[] = {"Sverige"};
constexpr std::string_view ALT_CH[] = {"Suisse", "Schweiz", "Helvetia"};
constexpr std::string_view ALT_TW[] = {"Formosa"};
constexpr std::string_view ALT_TZ[] = {"Tanganyika"};
constexpr std::string_view ALT_TH[] = {"Siam"};
constexpr std::string_view ALT_TL[] = {"East Timor"};
constexpr std::string_view ALT_TG[] = {"French Togoland"};
constexpr std::string_view ALT_TR[] = {"Turkiye", "Türkiye"};
constexpr std::string_view ALT_TV[] = {"Ellice Islands"};
constexpr std::string_view ALT_UG[] = {"British Uganda"};
constexpr std::string_view ALT_UA[] = {"Ukrayina"};
constexpr std::string_view ALT_AE[] = {"UAE", "Trucial States"};
// The four constituent countries appear here and again in REGIONS under GB. Thus "Scotland" alone
// can give the country, while "Edinburgh, Scotland, United Kingdom" can still use it as a region.
constexpr std::string_view ALT_GB[] = {"UK",       "U.K.",  "Great Britain",    "England",
                                       "Scotland", "Wales", "Northern Ireland", "Britain"};
// Dotted and undotted abbreviations are both spelled out, as is the long form with "(USA)"
// appended. "US" also repeats the row's own code.
constexpr std::string_view ALT_US[] = {"USA", "U.S.A.", "United States of America",      "America",
                                       "US",  "U.S.",   "United States of America (USA)"};
constexpr std::string_view ALT_VU[] = {"New Hebrides"};
constexpr std::string_view ALT_VA[] = {"Holy See", "Vatican"};
constexpr std::string_view ALT_VN[] = {"Viet Nam", "Annam"};
constexpr std::string_view ALT_YE[] = {"Aden"};
constexpr std::string_view ALT_ZM[] = {"Northern Rhodesia"};
// Bare "Rhodesia" goes to ZW; ZM is reached only through "Northern Rhodesia".
constexpr std::string_view ALT_ZW[] = {"Southern Rhodesia", "Rhodesia"};
// From here on the arrays serve REGIONS, and their names carry the country code before the region.
// Many two-letter state abbreviations equal country codes, so they need context: "AL" is Alabama
// here but Albania's code in COUNTRIES.
constexpr std::string_view ALT_US_ALABAMA[] = {"AL"};
constexpr std::string_view ALT_US_ALASKA[] = {"AK"};
constexpr std::string_view ALT_US_ARIZONA[] = {"AZ"};
constexpr std::string_view ALT_US_ARKANSAS[] = {"AR"};
// "CA" is also the code of Canada, and REGIONS uses it in that sense for the Canadian provinces.
constexpr std::string_view ALT_US_CALIFORNIA[] = {"CA", "Calif"};
constexpr std::string_view ALT_US_COLORADO[] = {"CO"};
constexpr std::string_view ALT_US_CONNECTICUT[] = {"CT", "Conn"};
constexpr std::string_view ALT_US_DELAWARE[] = {"DE"};
// "Washington DC" must be tried as a whole, because "Washington" alone is the primary name of the
// state.
constexpr std::string_view ALT_US_DISTRICTOF_COLUMBIA[] = {"DC", "Washington DC"};
constexpr std::string_view ALT_US_FLORIDA[] = {"FL", "Fla"};
// Doubly ambiguous: "GA" is Gabon's code, and "Georgia" is also the primary name of the GE country
// row.
constexpr std::string_view ALT_US_GEORGIA[] = {"GA"};
constexpr std::string_view ALT_US_HAWAII[] = {"HI"};
constexpr std::string_view ALT_US_IDAHO[] = {"ID"};
constexpr std::string_view ALT_US_ILLINOIS[] = {"IL", "Ill"};
// "IN" is India's code as well as this abbreviation, and it is an English word if letter case is
// ignored.
constexpr std::string_view ALT_US_INDIANA[] = {"IN", "Ind"};
constexpr std::string_view ALT_US_IOWA[] = {"IA"};
constexpr std::string_view ALT_US_KANSAS[] = {"KS"};
constexpr std::string_view ALT_US_KENTUCKY[] = {"KY"};
constexpr std::string_view ALT_US_LOUISIANA[] = {"LA"};
constexpr std::string_view ALT_US_MAINE[] = {"ME"};
constexpr std::string_view ALT_US_MARYLAND[] = {"MD"};
constexpr std::string_view ALT_US_MASSACHUSETTS[] = {"MA", "Mass"};
constexpr std::string_view ALT_US_MICHIGAN[] = {"MI", "Mich"};
constexpr std::string_view ALT_US_MINNESOTA[] = {"MN", "Minn"};
// Short forms such as "Miss" and "Mass" are also ordinary words, so they suit whole-part matching,
// not searches in running text.
constexpr std::string_view ALT_US_MISSISSIPPI[] = {"MS", "Miss"};
constexpr std::string_view ALT_US_MISSOURI[] = {"MO"};
constexpr std::string_view ALT_US_MONTANA[] = {"MT"};
constexpr std::string_view ALT_US_NEBRASKA[] = {"NE", "Neb"};
constexpr std::string_view ALT_US_NEVADA[] = {"NV"};
constexpr std::string_view ALT_US_NEW_HAMPSHIRE[] = {"NH"};
constexpr std::string_view ALT_US_NEW_JERSEY[] = {"NJ"};
constexpr std::string_view ALT_US_NEW_MEXICO[] = {"NM"};
constexpr std::string_view ALT_US_NEW_YORK[] = {"NY"};
constexpr std::string_view ALT_US_NORTH_CAROLINA[] = {"NC"};
constexpr std::string_view ALT_US_NORTH_DAKOTA[] = {"ND"};
constexpr std::string_view ALT_US_OHIO[] = {"OH"};
constexpr std::string_view ALT_US_OKLAHOMA[] = {"OK"};
constexpr std::string_view ALT_US_OREGON[] = {"OR"};
constexpr std::string_view ALT_US_PENNSYLVANIA[] = {"PA", "Penn"};
constexpr std::string_view ALT_US_RHODE_ISLAND[] = {"RI"};
constexpr std::string_view ALT_US_SOUTH_CAROLINA[] = {"SC"};
constexpr std::string_view ALT_US_SOUTH_DAKOTA[] = {"SD"};
constexpr std::string_view ALT_US_TENNESSEE[] = {"TN", "Tenn"};
constexpr std::string_view ALT_US_TEXAS[] = {"TX"};
constexpr std::string_view ALT_US_UTAH[] = {"UT"};
constexpr std::string_view ALT_US_VERMONT[] = {"VT"};
// Also the code of Vatican City; a country given later in the place name settles which is meant.
constexpr std::string_view ALT_US_VIRGINIA[] = {"VA"};
constexpr std::string_view ALT_US_WASHINGTON[] = {"WA"};
constexpr std::string_view ALT_US_WEST_VIRGINIA[] = {"WV"};
constexpr std::string_view ALT_US_WISCONSIN[] = {"WI", "Wis"};
constexpr std::string_view ALT_US_WYOMING[] = {"WY"};
// The older, shorter name covers only part of the present province's title, so it needs its own
// entry.
constexpr std::string_view ALT_CA_NEWFOUNDLAND_AND_LABRADOR[] = {"Newfoundland"};
constexpr std::string_view ALT_AU_NEW_SOUTH_WALES[] = {"NSW"};
constexpr std::string_view ALT_FR_NORMANDY[] = {"Normandie"};

}  // namespace

// Rows hold primary name, two-letter code and alternates, sorted by primary name; insert new ones
// in place. The size is written out by hand: one row too many fails to compile, but one too few
// can leave an empty row at the end without an error. At namespace scope a const object has
// internal linkage unless an earlier declaration makes it extern, so its type, including 196, must
// agree with that declaration.
const std::array<Country, 196> COUNTRIES = {{
    {"Afghanistan", "AF", {}},
    {"Albania", "AL", {}},
    {"Algeria", "DZ", {}},
    {"Andorra", "AD", {}},
    {"Angola", "AO", {}},
    {"Antigua and Barbuda", "AG", {}},
    {"Argentina", "AR", {}},
    {"Armenia", "AM", {}},
    {"Australia", "AU", {}},
    {"Austria", "AT", ALT_AT},
    {"Azerbaijan", "AZ", {}},
    {"Bahamas", "BS", ALT_BS},
    {"Bahrain", "BH", {}},
    {"Bangladesh", "BD", {}},
    {"Barbados", "BB", {}},
    {"Belarus", "BY", {}},
    {"Belgium", "BE", ALT_BE},
    {"Belize", "BZ", {}},
    {"Benin", "BJ", ALT_BJ},
    {"Bhutan", "BT", {}},
    {"Bolivia", "BO", {}},
    {"Bosnia and Herzegovina", "BA", ALT_BA},
    {"Botswana", "BW", ALT_BW},
    {"Brazil", "BR", ALT_BR},
    {"Brunei", "BN", ALT_BN},
    {"Bulgaria", "BG", {}},
    {"Burkina Faso", "BF", ALT_BF},
    {"Burundi", "BI", ALT_BI},
    {"Cabo Verde", "CV", ALT_CV},
    {"Cambodia", "KH", ALT_KH},
    {"Cameroon", "CM", ALT_CM},
    {"Canada", "CA", {}},
    {"Central African Republic", "CF", {}},
    {"Chad", "TD", {}},
    {"Chile", "CL", {}},
    {"China", "CN", ALT_CN},
    {"Colombia", "CO", ALT_CO},
    {"Comoros", "KM", {}},
    {"Congo (Democratic Republic)", "CD", ALT_CD},
    {"Congo (Republic)", "CG", ALT_CG},
    {"Costa Rica", "CR", {}},
    {"Croatia", "HR", ALT_HR},
    {"Cuba", "CU", {}},
    {"Cyprus", "CY", {}},
    {"Czechia", "CZ", ALT_CZ},
    {"Denmark", "DK", ALT_DK},
    {"Djibouti", "DJ", ALT_DJ},
    {"Dominica", "DM", {}},
    {"Dominican Republic", "DO", {}},
    {"Ecuador", "EC", {}},
    {"Egypt", "EG", ALT_EG},
    {"El Salvador", "SV", {}},
    {"Equatorial Guinea", "GQ", ALT_GQ},
    {"Eritrea", "ER", {}},
    {"Estonia", "EE", ALT_EE},
    {"Eswatini", "SZ", ALT_SZ},
    {"Ethiopia", "ET", ALT_ET},
    {"Fiji", "FJ", {}},
    {"Finland", "FI", ALT_FI},
    {"France", "FR", {}},
    {"Gabon", "GA", {}},
    {"Gambia", "GM", ALT_GM},
    {"Georgia", "GE", {}},
    {"Germany", "DE", ALT_DE},
    {"Ghana", "GH", ALT_GH},
    {"Greece", "GR", {}},
    {"Grenada", "GD", {}},
    {"Guatemala", "GT", {}},
    {"Guinea", "GN", {}},
    {"Guinea-Bissau", "GW", {}},
    {"Guyana", "GY", ALT_GY},
    {"Haiti", "HT", {}},
    {"Honduras", "HN", {}},
    {"Hungary", "HU", ALT_HU},
    {"Iceland", "IS", ALT_IS},
    {"India", "IN", ALT_IN},
    {"Indonesia", "ID", ALT_ID},
    {"Iran", "IR", ALT_IR},
    {"Iraq", "IQ", ALT_IQ},
    {"Ireland", "IE", ALT_IE},
    {"Israel", "IL", ALT_IL},
    {"Italy", "IT", ALT_IT},
    {"Ivory Coast", "CI", ALT_CI},
    {"Jamaica", "JM", {}},
    {"Japan", "JP", ALT_JP},
    {"Jordan", "JO", ALT_JO},
    {"Kazakhstan", "KZ", {}},
    {"Kenya", "KE", ALT_KE},
    {"Kiribati", "KI", {}},
    {"Kuwait", "KW", {}},
    {"Kyrgyzstan", "KG", {}},
    {"Laos", "LA", ALT_LA},
    {"Latvia", "LV", ALT_LV},
    {"Lebanon", "LB", {}},
    {"Lesotho", "LS", ALT_LS},
    {"Liberia", "LR", {}},
    {"Libya", "LY", {}},
    {"Liechtenstein", "LI", {}},
    {"Lithuania", "LT", ALT_LT},
    {"Luxembourg", "LU", ALT_LU},
    {"Madagascar", "MG", ALT_MG},
    {"Malawi", "MW", ALT_MW},
    {"Malaysia", "MY", ALT_MY},
    {"Maldives", "MV", {}},
    {"Mali", "ML", ALT_ML},
    {"Malta", "MT", {}},
    {"Marshall Islands", "MH", {}},
    {"Mauritania", "MR", {}},
    {"Mauritius", "MU", {}},
    {"Mexico", "MX", {}},
    {"Micronesia", "FM", {}},
    {"Moldova", "MD", {}},
    {"Monaco", "MC", {}},
    {"Mongolia", "MN", ALT_MN},
    {"Montenegro", "ME", {}},
    {"Morocco", "MA", {}},
    {"Mozambique", "MZ", ALT_MZ},
    {"Myanmar", "MM", ALT_MM},
    {"Namibia", "NA", ALT_NA},
    {"Nauru", "NR", {}},
    {"Nepal", "NP", {}},
    {"Netherlands", "NL", ALT_NL},
    {"New Zealand", "NZ", {}},
    {"Nicaragua", "NI", {}},
    {"Niger", "NE", {}},
    {"Nigeria", "NG", {}},
    {"North Korea", "KP", {}},
    {"North Macedonia", "MK", ALT_MK},
    {"Norway", "NO", ALT_NO},
    {"Oman", "OM", {}},
    {"Pakistan", "PK", {}},
    {"Palau", "PW", {}},
    {"Palestine", "PS", {}},
    {"Panama", "PA", {}},
    {"Papua New Guinea", "PG", ALT_PG},
    {"Paraguay", "PY", {}},
    {"Peru", "PE", {}},
    {"Philippines", "PH", ALT_PH},
    {"Poland", "PL", ALT_PL},
    {"Portugal", "PT", {}},
    {"Qatar", "QA", {}},
    {"Romania", "RO", ALT_RO},
    {"Russia", "RU", ALT_RU},
    {"Rwanda", "RW", ALT_RW},
    {"Saint Kitts and Nevis", "KN", ALT_KN},
    {"Saint Lucia", "LC", ALT_LC},
    {"Saint Vincent and the Grenadines", "VC", ALT_VC},
    {"Samoa", "WS", ALT_WS},
    {"San Marino", "SM", {}},
    {"Sao Tome and Principe", "ST", ALT_ST},
    {"Saudi Arabia", "SA", {}},
    {"Senegal", "SN", {}},
    {"Serbia", "RS", ALT_RS},
    {"Seychelles", "SC", {}},
    {"Sierra Leone", "SL", {}},
    {"Singapore", "SG", {}},
    {"Slovakia", "SK", ALT_SK},
    {"Slovenia", "SI", {}},
    {"Solomon Islands", "SB", {}},
    {"Somalia", "SO", ALT_SO},
    {"South Africa", "ZA", {}},
    {"South Korea", "KR", ALT_KR},
    {"South Sudan", "SS", {}},
    {"Spain", "ES", ALT_ES},
    {"Sri Lanka", "LK", ALT_LK},
    {"Sudan", "SD", {}},
    {"Suriname", "SR", ALT_SR},
    {"Sweden", "SE", ALT_SE},
    {"Switzerland", "CH", ALT_CH},
    {"Syria", "SY", {}},
    {"Taiwan", "TW", ALT_TW},
    {"Tajikistan", "TJ", {}},
    {"Tanzania", "TZ", ALT_TZ},
    {"Thailand", "TH", ALT_TH},
    {"Timor-Leste", "TL", ALT_TL},
    {"Togo", "TG", ALT_TG},
    {"Tonga", "TO", {}},
    {"Trinidad and Tobago", "TT", {}},
    {"Tunisia", "TN", {}},
    {"Turkey", "TR", ALT_TR},
    {"Turkmenistan", "TM", {}},
    {"Tuvalu", "TV", ALT_TV},
    {"Uganda", "UG", ALT_UG},
    {"Ukraine", "UA", ALT_UA},
    {"United Arab Emirates", "AE", ALT_AE},
    {"United Kingdom", "GB", ALT_GB},
    {"United States", "US", ALT_US},
    {"Uruguay", "UY", {}},
    {"Uzbekistan", "UZ", {}},
    {"Vanuatu", "VU", ALT_VU},
    {"Vatican City", "VA", ALT_VA},
    {"Venezuela", "VE", {}},
    {"Vietnam", "VN", ALT_VN},
    {"Yemen", "YE", ALT_YE},
    {"Zambia", "ZM", ALT_ZM},
    {"Zimbabwe", "ZW", ALT_ZW},
}};

// Rows are grouped by country: 51 for US (50 states and the District of Columbia), 13 for CA, 8
// for AU, 4 for GB and 2 for FR, which makes 78. The middle field is the owning country's code,
// not the region's abbreviation; those are in the alternates. Coverage is partial, so a region
// missing here is not proof that a place name is wrong. Region names are not unique against
// countries, as Georgia shows, so compare the country code too.
const std::array<Region, 78> REGIONS = {{
    {"Alabama", "US", ALT_US_ALABAMA},
    {"Alaska", "US", ALT_US_ALASKA},
    {"Arizona", "US", ALT_US_ARIZONA},
    {"Arkansas", "US", ALT_US_ARKANSAS},
    {"California", "US", ALT_US_CALIFORNIA},
    {"Colorado", "US", ALT_US_COLORADO},
    {"Connecticut", "US", ALT_US_CONNECTICUT},
    {"Delaware", "US", ALT_US_DELAWARE},
    {"District of Columbia", "US", ALT_US_DISTRICTOF_COLUMBIA},
    {"Florida", "US", ALT_US_FLORIDA},
    {"Georgia", "US", ALT_US_GEORGIA},
    {"Hawaii", "US", ALT_US_HAWAII},
    {"Idaho", "US", ALT_US_IDAHO},
    {"Illinois", "US", ALT_US_ILLINOIS},
    {"Indiana", "US", ALT_US_INDIANA},
    {"Iowa", "US", ALT_US_IOWA},
    {"Kansas", "US", ALT_US_KANSAS},
    {"Kentucky", "US", ALT_US_KENTUCKY},
    {"Louisiana", "US", ALT_US_LOUISIANA},
    {"Maine", "US", ALT_US_MAINE},
    {"Maryland", "US", ALT_US_MARYLAND},
    {"Massachusetts", "US", ALT_US_MASSACHUSETTS},
    {"Michigan", "US", ALT_US_MICHIGAN},
    {"Minnesota", "US", ALT_US_MINNESOTA},
    {"Mississippi", "US", ALT_US_MISSISSIPPI},
    {"Missouri", "US", ALT_US_MISSOURI},
    {"Montana", "US", ALT_US_MONTANA},
    {"Nebraska", "US", ALT_US_NEBRASKA},
    {"Nevada", "US", ALT_US_NEVADA},
    {"New Hampshire", "US", ALT_US_NEW_HAMPSHIRE},
    {"New Jersey", "US", ALT_US_NEW_JERSEY},
    {"New Mexico", "US", ALT_US_NEW_MEXICO},
    {"New York", "US", ALT_US_NEW_YORK},
    {"North Carolina", "US", ALT_US_NORTH_CAROLINA},
    {"North Dakota", "US", ALT_US_NORTH_DAKOTA},
    {"Ohio", "US", ALT_US_OHIO},
    {"Oklahoma", "US", ALT_US_OKLAHOMA},
    {"Oregon", "US", ALT_US_OREGON},
    {"Pennsylvania", "US", ALT_US_PENNSYLVANIA},
    {"Rhode Island", "US", ALT_US_RHODE_ISLAND},
    {"South Carolina", "US", ALT_US_SOUTH_CAROLINA},
    {"South Dakota", "US", ALT_US_SOUTH_DAKOTA},
    {"Tennessee", "US", ALT_US_TENNESSEE},
    {"Texas", "US", ALT_US_TEXAS},
    {"Utah", "US", ALT_US_UTAH},
    {"Vermont", "US", ALT_US_VERMONT},
    {"Virginia", "US", ALT_US_VIRGINIA},
    {"Washington", "US", ALT_US_WASHINGTON},
    {"West Virginia", "US", ALT_US_WEST_VIRGINIA},
    {"Wisconsin", "US", ALT_US_WISCONSIN},
    {"Wyoming", "US", ALT_US_WYOMING},
    {"Alberta", "CA", {}},
    {"British Columbia", "CA", {}},
    {"Manitoba", "CA", {}},
    {"New Brunswick", "CA", {}},
    {"Newfoundland and Labrador", "CA", ALT_CA_NEWFOUNDLAND_AND_LABRADOR},
    {"Nova Scotia", "CA", {}},
    {"Ontario", "CA", {}},
    {"Prince Edward Island", "CA", {}},
    {"Quebec", "CA", {}},
    {"Saskatchewan", "CA", {}},
    {"Northwest Territories", "CA", {}},
    {"Nunavut", "CA", {}},
    {"Yukon", "CA", {}},
    {"New South Wales", "AU", ALT_AU_NEW_SOUTH_WALES},
    {"Victoria", "AU", {}},
    {"Queensland", "AU", {}},
    {"South Australia", "AU", {}},
    {"Western Australia", "AU", {}},
    {"Tasmania", "AU", {}},
    {"Northern Territory", "AU", {}},
    {"Australian Capital Territory", "AU", {}},
    {"England", "GB", {}},
    {"Scotland", "GB", {}},
    {"Wales", "GB", {}},
    {"Northern Ireland", "GB", {}},
    {"Normandy", "FR", ALT_FR_NORMANDY},
    {"Île-de-France", "FR", {}},
}};
// Rows hold full name, country code, a local name where given, then latitude and longitude in
// decimal degrees, south and west negative. Both coordinates are plain numbers, so a swap still
// compiles: Sydney's -33.8688, 151.2093 reversed would give an impossible latitude above 90. Full
// names run from smallest to largest and end with the country's primary name. The number of parts
// varies from two to four, so read from the end. Paris, Springfield and Dublin each occur twice,
// so the first part alone is not a key.
const std::array<Locality, 21> SEED_LOCALITIES = {{
    {"Alençon, Orne, Normandy, France", "FR", "", 48.4312, 0.0911},
    {"Paris, Île-de-France, France", "FR", "", 48.8566, 2.3522},
    {"Paris, Texas, United States", "US", "", 33.6609, -95.5555},
    {"Springfield, Sangamon, Illinois, United States", "US", "", 39.7817, -89.6501},
    {"Springfield, Massachusetts, United States", "US", "", 42.1015, -72.5898},
    {"Atlanta, Georgia, United States", "US", "", 33.749, -84.388},
    {"Dublin, Franklin, Ohio, United States", "US", "", 40.0992, -83.1141},
    {"London, England, United Kingdom", "GB", "", 51.5074, -0.1278},
    {"Edinburgh, Scotland, United Kingdom", "GB", "", 55.9533, -3.1883},
    {"Copenhagen, Denmark", "DK", "København", 55.6761, 12.5683},
    {"Stockholm, Sweden", "SE", "", 59.3293, 18.0686},
    {"Uppsala, Sweden", "SE", "", 59.8586, 17.6389},
    {"Lund, Sweden", "SE", "", 55.7047, 13.191},
    {"Malmö, Sweden", "SE", "", 55.605, 13.0038},
    {"Oslo, Norway", "NO", "", 59.9139, 10.7522},
    {"Berlin, Germany", "DE", "", 52.52, 13.405},
    {"Rome, Italy", "IT", "Roma", 41.9028, 12.4964},
    {"Dublin, Ireland", "IE", "", 53.3498, -6.2603},
    {"Tbilisi, Georgia", "GE", "", 41.7151, 44.8271},
    {"Ottawa, Ontario, Canada", "CA", "", 45.4215, -75.6972},
    {"Sydney, New South Wales, Australia", "AU", "", -33.8688, 151.2093},
}};

}  // namespace kvr_core::gazetteer
