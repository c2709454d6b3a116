/* Travel-document pages with a machine-readable zone: the zone lines of a
 * passport, visa or card with their check digits, and the document
 * rendered at a resolution with the zone on any edge and a skew. */
#ifndef VEXO_MRZ_PAGES_H
#define VEXO_MRZ_PAGES_H

#include <cstdint>
#include <string>
#include <vector>

namespace mrzpages {

/* The ICAO check digit of a text (digits, A-Z as 10-35, "<" as 0). */
char CheckDigit(const std::string& text);

struct Person {
    std::string surname, given;   /* words separated by spaces */
    std::string number;           /* document number, up to 9 characters */
    std::string state, nationality;
    std::string birth, expiry;    /* YYMMDD */
    char sex = 'F';
    std::string optional;         /* personal number or optional data */
};

/* Two lines of 44 (passport, TD3). */
std::vector<std::string> Td3Lines(const Person& p);
/* Two lines of 44 (MRV-A) or 36 (MRV-B) of a visa. */
std::vector<std::string> MrvLines(const Person& p, int length);
/* Three lines of 30 (card, TD1). */
std::vector<std::string> Td1Lines(const Person& p);

struct Spec {
    std::vector<std::string> lines;
    int dpi = 300;
    double width = 4.92, height = 3.46; /* inches of the upright document */
    int edge = 2;                       /* where the zone lies: 0 top, 1 left, 2 bottom, 3 right */
    double skew = 0;                    /* degrees, counter-clockwise */
    bool colour = false;
    uint32_t seed = 1;
};

struct Page {
    int width = 0, height = 0, channels = 1;
    std::vector<uint8_t> pixels; /* packed rows */
};

/* Renders with the OCR-B font file; an empty page when it cannot be read. */
Page RenderPage(const std::string& fontPath, const Spec& spec);

/* The two sizes of documents: passport and visa pages, and cards. */
constexpr double kBookletWidth = 4.92, kBookletHeight = 3.46, kCardWidth = 3.37, kCardHeight = 2.13;

}  // namespace mrzpages

#endif
