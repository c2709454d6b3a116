/* The builds of the photo decoder. One source set serves libWelkor and the
 * copies that the ID-card reader library and the HID reader library hold:
 * each library compiles it with WLT_BUILD set to its build and gets the
 * decoder in an inline namespace of its own, so that builds can meet in one
 * program. Where the builds compute differently, Build says how, and the
 * stages ask it. */
#ifndef WELKOR_BUILD_H
#define WELKOR_BUILD_H

#include <cstdint>

#define WLT_BUILD_WELKOR 0
#define WLT_BUILD_IDREADER 1
#define WLT_BUILD_HIDREADER 2
#ifndef WLT_BUILD
#define WLT_BUILD WLT_BUILD_WELKOR
#endif

#if WLT_BUILD == WLT_BUILD_WELKOR
#define WLT_BUILD_NS build_welkor
#elif WLT_BUILD == WLT_BUILD_IDREADER
#define WLT_BUILD_NS build_idreader
#elif WLT_BUILD == WLT_BUILD_HIDREADER
#define WLT_BUILD_NS build_hidreader
#else
#error "WLT_BUILD names no build of the photo decoder"
#endif

#define WELKOR_NS_BEGIN \
    namespace welkor {  \
    inline namespace WLT_BUILD_NS {
#define WELKOR_NS_END \
    }                 \
    }

WELKOR_NS_BEGIN

/* How a build computes the colour conversion and the scaling of the
 * inverse transform: in double or single precision floating point, or in
 * integers (per-mille and per-ten-thousand constants, truncating division). */
enum class Arithmetic { Double, Float, Integer };
/* The background of a picture that names four colour points: the colour
 * gradient through them, or black (the points are read and dropped). */
enum class CornerBackground { Gradient, Black };
/* A grey picture (one component): laid out as R = G = B, or refused. */
enum class GreyPicture { Expand, Refuse };

struct Build {
#if WLT_BUILD == WLT_BUILD_IDREADER
    /* Coefficient, label and matrix elements. */
    using Element = int64_t;
    static constexpr Arithmetic colour = Arithmetic::Float;
    static constexpr Arithmetic scaling = Arithmetic::Float;
    /* A 0xFF as a section's last-but-one byte: the follower lies outside the
     * section, and the byte counts as a marker (false) or as followed by a
     * stuffed zero (true). */
    static constexpr bool stuffedZeroAtEnd = false;
    /* The shape section can give the object a second class, decoded as label 2. */
    static constexpr bool secondClass = true;
    static constexpr int contourLimit = 20;
    static constexpr CornerBackground corners = CornerBackground::Black;
    static constexpr GreyPicture grey = GreyPicture::Refuse;
#elif WLT_BUILD == WLT_BUILD_HIDREADER
    using Element = int32_t;
    static constexpr Arithmetic colour = Arithmetic::Integer;
    static constexpr Arithmetic scaling = Arithmetic::Integer;
    static constexpr bool stuffedZeroAtEnd = true;
    static constexpr bool secondClass = false;
    static constexpr int contourLimit = 10;
    static constexpr CornerBackground corners = CornerBackground::Black;
    static constexpr GreyPicture grey = GreyPicture::Expand;
#else
    using Element = int32_t;
    static constexpr Arithmetic colour = Arithmetic::Double;
    static constexpr Arithmetic scaling = Arithmetic::Double;
    static constexpr bool stuffedZeroAtEnd = true;
    static constexpr bool secondClass = false;
    static constexpr int contourLimit = 20;
    static constexpr CornerBackground corners = CornerBackground::Gradient;
    static constexpr GreyPicture grey = GreyPicture::Expand;
#endif
};

using Element = Build::Element;

WELKOR_NS_END

#endif
