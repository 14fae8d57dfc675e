/*
 * Keeps eight on/off states and four small selectors in one 16-bit word, beside two floats and a
 * tool number. The accessors of that word go through bit and setBit for single flags, and through
 * field and setField for two-bit selectors. Changing one state leaves the other bits as they were,
 * so the setters can be called in any order.
 */
#pragma once

#include <QtGlobal>

// The modal state of a program at one move: feed, spindle speed and a packed
// word of flags, carried by every target point and toolpath segment.
class SegmentAttributes
{
public:
    enum Motion { Feed = 0, Rapid = 1, ClockwiseArc = 2, CounterClockwiseArc = 3 };

    float feed() const { return m_feed; }
    void setFeed(float feed) { m_feed = feed; }
    float spindleSpeed() const { return m_spindleSpeed; }
    // Does not touch SpindleSpeedBit: a caller that wants hasSpindleSpeed() to be true sets it
    // separately, whereas setTool marks its value itself.
    void setSpindleSpeed(float speed) { m_spindleSpeed = speed; }

    bool isMetric() const { return bit(MetricBit); }
    void setMetric(bool on) { setBit(MetricBit, on); }
    bool isAbsolute() const { return bit(AbsoluteBit); }
    void setAbsolute(bool on) { setBit(AbsoluteBit, on); }
    bool isZMovement() const { return bit(ZMovementBit); }
    void setZMovement(bool on) { setBit(ZMovementBit, on); }
    bool isMist() const { return bit(MistBit); }
    void setMist(bool on) { setBit(MistBit, on); }
    bool isFlood() const { return bit(FloodBit); }
    void setFlood(bool on) { setBit(FloodBit, on); }
    bool isArcCenterAbsolute() const { return bit(ArcCenterAbsoluteBit); }
    void setArcCenterAbsolute(bool on) { setBit(ArcCenterAbsoluteBit, on); }
    bool hasSpindleSpeed() const { return bit(SpindleSpeedBit); }
    void setHasSpindleSpeed(bool on) { setBit(SpindleSpeedBit, on); }
    bool hasTool() const { return bit(ToolBit); }
    // Switching this off leaves the old number in m_tool, so check hasTool() before using tool().
    void setHasTool(bool on) { setBit(ToolBit, on); }

    // Marks the tool as given and keeps the low 16 bits of its number.
    void setTool(int tool)
    {
        setBit(ToolBit, true);
        m_tool = quint16(tool);
    }
    int tool() const { return m_tool; }

    int motion() const { return field(MotionShift); }
    void setMotion(int motion) { setField(MotionShift, motion); }
    bool isRapid() const { return motion() == Rapid; }
    bool isArc() const { return motion() == ClockwiseArc || motion() == CounterClockwiseArc; }
    bool isClockwise() const { return motion() == ClockwiseArc; }

    // 0 none selected yet, 1 G17, 2 G18, 3 G19.
    int plane() const { return field(PlaneShift); }
    void setPlane(int plane) { setField(PlaneShift, plane); }
    // 0 none yet, 1 G40, 2 G41, 3 G42.
    int radiusCompensation() const { return field(CompensationShift); }
    void setRadiusCompensation(int mode) { setField(CompensationShift, mode); }
    // 0 none yet, 1 M5, 2 M3, 3 M4.
    int spindleState() const { return field(SpindleStateShift); }
    void setSpindleState(int state) { setField(SpindleStateShift, state); }

    quint16 flags() const { return m_flags; }

private:
    // Bit positions, not masks. Each shift starts a two-bit field, and the last one takes bits 14
    // and 15, so the word is full.
    enum Bits {
        MetricBit = 0,
        AbsoluteBit = 1,
        ZMovementBit = 2,
        MistBit = 3,
        FloodBit = 4,
        ArcCenterAbsoluteBit = 5,
        SpindleSpeedBit = 6,
        ToolBit = 7,
        MotionShift = 8,
        PlaneShift = 10,
        CompensationShift = 12,
        SpindleStateShift = 14,
    };

    bool bit(int n) const { return (m_flags >> n) & 1u; }
    void setBit(int n, bool on)
    {
        if (on)
            m_flags = quint16(m_flags | (1u << n));
        else
            m_flags = quint16(m_flags & ~(1u << n));
    }
    int field(int shift) const { return (m_flags >> shift) & 3u; }
    void setField(int shift, int value)
    {
        // Both old bits are cleared first, or an old 1 and a new 2 would merge into 3. Masking the
        // value protects the neighbouring fields: 4 is stored as 0. On fresh flags, setPlane(2)
        // turns 0x0003 into 0x0803.
        m_flags = quint16((m_flags & ~(3u << shift)) | ((unsigned(value) & 3u) << shift));
    }

    float m_feed = 0.0f;
    float m_spindleSpeed = 0.0f;
    quint16 m_flags = (1u << MetricBit) | (1u << AbsoluteBit);
    quint16 m_tool = 0;
};

// Two 4-byte floats and two 2-byte integers, with no padding.
static_assert(sizeof(SegmentAttributes) == 12, "segment records have a fixed size");
