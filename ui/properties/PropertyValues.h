#pragma once

namespace controller::config {
class Config;
}

// The value texts of the controller property pages and rows, one rule for
// all of them. Reading: a key the configuration lacks is not read (a
// difference holds only the keys that changed) and the caller leaves its
// widget alone; a present key is read as its kind after the "not int" or
// "not double" warning, and a text that is no number reads as 0. Writing:
// integers, check boxes and masks as plain decimal text, decimals as
// fixed-point text with six digits ("71.100000"); outside a batch each write
// is a change of its own, inside the caller's change scope it joins the batch.
namespace propvalue {

// False (out untouched) when the configuration is null or lacks the key.
bool readInt(const controller::config::Config *config, int key, int *out);
bool readDouble(const controller::config::Config *config, int key, double *out);

void writeInt(controller::config::Config *config, int key, int value);
void writeBool(controller::config::Config *config, int key, bool on);
void writeDouble(controller::config::Config *config, int key, double value);

// Sets or clears one bit of an integer key, keeping the others. A target
// without the key is left alone (false), with a warning.
bool writeBit(controller::config::Config *config, int key, int bit, bool on);

// While one lives, saves are trial runs that nobody sees (the properties
// dialog notes what its pages write unedited): pages ask no question and
// show no message, and pages that check their choices before they write
// write without checking.
class QuietSaves
{
public:
    QuietSaves();
    ~QuietSaves();
    QuietSaves(const QuietSaves &) = delete;
    QuietSaves &operator=(const QuietSaves &) = delete;
};
bool isQuiet();

} // namespace propvalue
