// Writes a large G-code program for the load and parse measurements: straight
// feed and rapid moves, arcs by I J K, line numbers, and comments in both
// styles, in the manner of an engraving job.
//
//   gen_gcode <output file> [line count, default 1000000]

#include <cstdio>
#include <cstdlib>
#include <cstdint>

namespace {
struct Random
{
    uint64_t state = 0x2545F4914F6CDD1DULL;
    uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(state >> 33);
    }
    double between(double lo, double hi) { return lo + (hi - lo) * (next() / 2147483648.0); }
};
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output file> [line count]\n", argv[0]);
        return 2;
    }
    const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
    FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof(buffer));

    Random rnd;
    long written = 0;
    auto line = [&](const char *format, auto... args) {
        std::fprintf(out, format, args...);
        std::fputc('\n', out);
        ++written;
    };

    line("(Engraving job, generated for measurements)");
    line("G21 G90 G17 G94");
    line("M3 S18000");
    line("G0 Z5.000");
    double x = 0, y = 0;
    long n = 10;
    while (written < lines - 3) {
        switch (rnd.next() % 10) {
        case 0:
            line("(pass %ld: contour)", n);
            break;
        case 1:
            line("; depth step %ld", n);
            break;
        case 2: {
            x = rnd.between(0, 300);
            y = rnd.between(0, 200);
            line("N%ld G0 X%.3f Y%.3f", n, x, y);
            break;
        }
        case 3:
        case 4: {
            // Arc by its centre offset: end point on the circle about (x + i, y + j).
            const double i = rnd.between(-5, 5);
            const double j = rnd.between(-5, 5);
            const double cx = x + i, cy = y + j;
            const double nx = cx + (cx - x) * 0.0 - (cy - y), ny = cy + (cx - x);
            line("N%ld G%d X%.3f Y%.3f I%.3f J%.3f K0", n, (rnd.next() & 1) ? 2 : 3, nx, ny, i, j);
            x = nx;
            y = ny;
            break;
        }
        default: {
            x += rnd.between(-2, 2);
            y += rnd.between(-2, 2);
            if (rnd.next() % 4 == 0)
                line("N%ld G1 X%.3f Y%.3f Z%.3f F%d", n, x, y, rnd.between(-1.5, 0), 600 + int(rnd.next() % 1800));
            else
                line("N%ld G1 X%.3f Y%.3f", n, x, y);
            break;
        }
        }
        n += 10;
    }
    line("G0 Z5.000");
    line("M5");
    line("M30");
    std::fclose(out);
    std::printf("%ld lines written to %s\n", written, argv[1]);
    return 0;
}
