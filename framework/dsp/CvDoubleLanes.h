#pragma once

#include <cmath>

/*
    Two doubles worked on side by side, as the left and right samples of a
    stereo frame. Each lane does exactly the scalar arithmetic (no fused or
    reordered operations), so a lane's results are those of the scalar code.

    GCC and clang get their vector extensions; every other compiler, or a build
    that defines CORVANE_PLAIN_LANES, gets plain C++ doing the same lane by lane.
    Each form lives in a namespace of its own, so a program never mixes them.
*/
#if defined(CORVANE_PLAIN_LANES) || ! (defined(__GNUC__) || defined(__clang__))
 #define CORVANE_VECTOR_LANES 0
#else
 #define CORVANE_VECTOR_LANES 1
#endif

#if CORVANE_VECTOR_LANES && defined(__SSE2__)
 #include <emmintrin.h>
#endif

// A per-sample step of lanes that a long loop calls: GCC and clang otherwise
// give up inlining it in a large function, and the call spills the loop's
// states to memory on every sample.
#if defined(__GNUC__) || defined(__clang__)
 #define CORVANE_LANES_STEP inline __attribute__ ((always_inline))
#else
 #define CORVANE_LANES_STEP inline
#endif

#if CORVANE_VECTOR_LANES
inline namespace cv_vector_lanes
{
#else
inline namespace cv_plain_lanes
{
#endif

    class CvDoubleLanes;

    /** Which lanes a comparison held for. */
    class CvLaneMask
    {
    public:
        CvLaneMask() = default;

        static CvLaneMask of (bool first, bool second) noexcept
        {
#if CORVANE_VECTOR_LANES
            return CvLaneMask (Bits { first ? -1LL : 0LL, second ? -1LL : 0LL });
#else
            return CvLaneMask (first, second);
#endif
        }

        friend CvLaneMask operator& (CvLaneMask a, CvLaneMask b) noexcept
        {
#if CORVANE_VECTOR_LANES
            return CvLaneMask (a.bits & b.bits);
#else
            return CvLaneMask (a.lanes[0] && b.lanes[0], a.lanes[1] && b.lanes[1]);
#endif
        }

        friend CvLaneMask operator| (CvLaneMask a, CvLaneMask b) noexcept
        {
#if CORVANE_VECTOR_LANES
            return CvLaneMask (a.bits | b.bits);
#else
            return CvLaneMask (a.lanes[0] || b.lanes[0], a.lanes[1] || b.lanes[1]);
#endif
        }

        CvLaneMask operator~() const noexcept
        {
#if CORVANE_VECTOR_LANES
            return CvLaneMask (~bits);
#else
            return CvLaneMask (! lanes[0], ! lanes[1]);
#endif
        }

        bool any() const noexcept
        {
#if CORVANE_VECTOR_LANES
            return (bits[0] | bits[1]) != 0;
#else
            return lanes[0] || lanes[1];
#endif
        }

        bool all() const noexcept
        {
#if CORVANE_VECTOR_LANES
            return (bits[0] & bits[1]) != 0;
#else
            return lanes[0] && lanes[1];
#endif
        }

    private:
        friend class CvDoubleLanes;

#if CORVANE_VECTOR_LANES
        using Bits = long long __attribute__ ((vector_size (16)));
        explicit CvLaneMask (Bits b) noexcept
            : bits (b)
        {
        }
        Bits bits {};
#else
        CvLaneMask (bool first, bool second) noexcept
            : lanes { first, second }
        {
        }
        bool lanes[2] {};
#endif
    };

    /** The two lanes; a scalar operand counts for both. */
    class CvDoubleLanes
    {
    public:
        CvDoubleLanes() = default;
        CvDoubleLanes (double first, double second) noexcept
            : v { first, second }
        {
        }

        double operator[] (int lane) const noexcept { return v[lane]; }

#if CORVANE_VECTOR_LANES
        friend CvDoubleLanes operator+ (CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
            return fromVector (a.v + b.v);
        }
        friend CvDoubleLanes operator- (CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
            return fromVector (a.v - b.v);
        }
        friend CvDoubleLanes operator* (CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
            return fromVector (a.v * b.v);
        }
#else
        friend CvDoubleLanes operator+ (CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
            return { a.v[0] + b.v[0], a.v[1] + b.v[1] };
        }
        friend CvDoubleLanes operator- (CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
            return { a.v[0] - b.v[0], a.v[1] - b.v[1] };
        }
        friend CvDoubleLanes operator* (CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
            return { a.v[0] * b.v[0], a.v[1] * b.v[1] };
        }
#endif
        friend CvDoubleLanes operator+ (CvDoubleLanes a, double s) noexcept
        {
            return a + both (s);
        }
        friend CvDoubleLanes operator- (CvDoubleLanes a, double s) noexcept
        {
            return a - both (s);
        }
        friend CvDoubleLanes operator* (CvDoubleLanes a, double s) noexcept
        {
            return a * both (s);
        }
        friend CvDoubleLanes operator+ (double s, CvDoubleLanes a) noexcept
        {
            return both (s) + a;
        }
        friend CvDoubleLanes operator- (double s, CvDoubleLanes a) noexcept
        {
            return both (s) - a;
        }
        friend CvDoubleLanes operator* (double s, CvDoubleLanes a) noexcept
        {
            return both (s) * a;
        }

        friend CvLaneMask operator<(CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
            return less (a, b);
        }
        friend CvLaneMask operator> (CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
            return less (b, a);
        }
        friend CvLaneMask operator<(CvDoubleLanes a, double s) noexcept
        {
            return less (a, both (s));
        }
        friend CvLaneMask operator> (CvDoubleLanes a, double s) noexcept
        {
            return less (both (s), a);
        }

        /** Each lane without its sign bit. */
        friend CvDoubleLanes abs (CvDoubleLanes a) noexcept
        {
            return magnitude (a);
        }

        /** Per lane: the lane of ifSet where the mask holds, else that of ifClear. */
        friend CvDoubleLanes select (CvLaneMask mask, CvDoubleLanes ifSet, CvDoubleLanes ifClear) noexcept
        {
            return blend (mask, ifSet, ifClear);
        }

        /** Where the mask holds, +0; elsewhere the lane as it is. */
        friend CvDoubleLanes zeroWhere (CvLaneMask mask, CvDoubleLanes a) noexcept
        {
            return cleared (mask, a);
        }

        /** Each lane rounded to single precision. */
        friend CvDoubleLanes roundedToFloat (CvDoubleLanes a) noexcept
        {
            return rounded (a);
        }

    private:
        static CvDoubleLanes both (double s) noexcept
        {
            return { s, s };
        }

        static CvLaneMask less (CvDoubleLanes a, CvDoubleLanes b) noexcept
        {
#if CORVANE_VECTOR_LANES
            return CvLaneMask ((Bits) (a.v < b.v));
#else
            return CvLaneMask (a.v[0] < b.v[0], a.v[1] < b.v[1]);
#endif
        }

        static CvDoubleLanes magnitude (CvDoubleLanes a) noexcept
        {
#if CORVANE_VECTOR_LANES
            return fromBits ((Bits) a.v & ~signBits());
#else
            return { std::fabs (a.v[0]), std::fabs (a.v[1]) };
#endif
        }

        static CvDoubleLanes blend (CvLaneMask mask, CvDoubleLanes ifSet, CvDoubleLanes ifClear) noexcept
        {
#if CORVANE_VECTOR_LANES
            return fromBits (((Bits) ifSet.v & mask.bits) | ((Bits) ifClear.v & ~mask.bits));
#else
            return { mask.lanes[0] ? ifSet.v[0] : ifClear.v[0], mask.lanes[1] ? ifSet.v[1] : ifClear.v[1] };
#endif
        }

        static CvDoubleLanes rounded (CvDoubleLanes a) noexcept
        {
#if CORVANE_VECTOR_LANES && defined(__SSE2__)
            // The instructions themselves: GCC 12 folds a vector conversion to
            // float and back into nothing, as if no precision were lost.
            return fromVector ((Vector) _mm_cvtps_pd (_mm_cvtpd_ps ((__m128d) a.v)));
#elif CORVANE_VECTOR_LANES
            using Floats = float __attribute__ ((vector_size (8)));
            return fromVector (__builtin_convertvector(__builtin_convertvector(a.v, Floats), Vector));
#else
        return { (double) (float) a.v[0], (double) (float) a.v[1] };
#endif
        }

        static CvDoubleLanes cleared (CvLaneMask mask, CvDoubleLanes a) noexcept
        {
#if CORVANE_VECTOR_LANES
            return fromBits ((Bits) a.v & ~mask.bits);
#else
            return { mask.lanes[0] ? 0.0 : a.v[0], mask.lanes[1] ? 0.0 : a.v[1] };
#endif
        }

#if CORVANE_VECTOR_LANES
        using Vector = double __attribute__ ((vector_size (16)));
        using Bits = CvLaneMask::Bits;

        static CvDoubleLanes fromVector (Vector x) noexcept
        {
            CvDoubleLanes lanes;
            lanes.v = x;
            return lanes;
        }

        static CvDoubleLanes fromBits (Bits x) noexcept
        {
            return fromVector ((Vector) x);
        }
        static Bits signBits() noexcept
        {
            return Bits { (long long) 0x8000000000000000ULL, (long long) 0x8000000000000000ULL };
        }

        Vector v {};
#else
        double v[2] {};
#endif
    };

} // namespace
