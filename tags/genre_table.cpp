// The genre table and its lookups.

#include "tags/genre_table.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Translates between genre numbers and names through one array in which an entry's position is its
// number. The number lookup indexes the array directly, while the name lookup searches it from the
// front. Entries must therefore keep their places, since an insertion would rename the genre of
// existing tags. All GENRE_COUNT places must be filled as well: a missing entry would be a null
// pointer, which strcmp cannot take.
const std::array<PCSZ, GENRE_COUNT> GenreTable = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    //
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    //
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    //
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    //
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    //
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    //
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    //
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    //
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "BlueGrass",
    //
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    //
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    //
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    //
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "Acapella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    //
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    //
    "Contemporary C",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "SynthPop",
    "",
};

// The result points into the table, so the caller must not free it. Number 148 gives an empty
// text, not null, which keeps it apart from an out-of-range number such as 255.
PCSZ GenreNameOfNumber(PCSZ numberText) {
    if (!numberText)
        return nullptr;
    // strtol saturates instead of overflowing, so a long digit run is simply
    // out of range.
    errno = 0;
    // strtol leaves errno alone on success, so without the reset above an old ERANGE would reject
    // a good number. Reading stops at the first non-digit: "17x" gives 17, "Rock", and a text with
    // no digits gives 0, "Blues".
    long value = std::strtol(numberText, nullptr, 10);
    if (errno == ERANGE || value < 0 || value >= GENRE_COUNT)
        return nullptr;
    return GenreTable[static_cast<std::size_t>(value)];
}

// Returns the position as a byte, which fits because the highest index is 148. "Rock" gives 17,
// but "rock" matches nothing.
BYTE GenreIndexOfName(PCSZ name) {
    if (!name)
        name = "";
    for (std::size_t i = 0; i < GenreTable.size(); ++i)
        if (std::strcmp(GenreTable[i], name) == 0)
            return static_cast<BYTE>(i);
    // The caller cannot tell this fallback from a real match of "Other", as both give 12.
    return GENRE_OTHER;
}
