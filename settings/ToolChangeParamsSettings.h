#pragma once

#include <QList>
#include <QString>

class SettingsBase;

// The columns of "tc_params" in table order: type, getter, setter, column
// name, default. Integers are 32-bit; the four state columns say which
// output state performs the action they name (1 on, 0 off); inputs are
// controller input numbers with -1 for none, outputs numbers from 1 (0 names
// none).
#define QCNC_TC_PARAMS_COLUMNS(X) \
    X(int, id, setId, "id", 0) \
    X(int, controllerId, setControllerId, "controller_id", 0) \
    X(int, basketSize, setBasketSize, "basket_size", 0) \
    X(int, tcType, setTcType, "tc_type", 0) \
    X(int, basketType, setBasketType, "basket_type", 0) \
    X(QString, rotaryAxis, setRotaryAxis, "rotary_axis", QString()) \
    X(double, carouselXMpos, setCarouselXMpos, "carousel_x_mpos", 0.0) \
    X(double, carouselYMpos, setCarouselYMpos, "carousel_y_mpos", 0.0) \
    X(double, carouselZMpos, setCarouselZMpos, "carousel_z_mpos", 0.0) \
    X(int, linBasketLocation, setLinBasketLocation, "lin_basket_location", 0) \
    X(int, linBasketOrientation, setLinBasketOrientation, "lin_basket_orientation", 0) \
    X(double, moveWithToolOffsetX, setMoveWithToolOffsetX, "move_with_tool_offset_x", 0.0) \
    X(double, moveWithToolOffsetY, setMoveWithToolOffsetY, "move_with_tool_offset_y", -100.0) \
    X(double, moveWithToolOffsetZ, setMoveWithToolOffsetZ, "move_with_tool_offset_z", 0.0) \
    X(double, moveWithoutToolOffsetX, setMoveWithoutToolOffsetX, "move_without_tool_offset_x", 0.0) \
    X(double, moveWithoutToolOffsetY, setMoveWithoutToolOffsetY, "move_without_tool_offset_y", 0.0) \
    X(double, moveWithoutToolOffsetZ, setMoveWithoutToolOffsetZ, "move_without_tool_offset_z", 50.0) \
    X(int, toolCtrlOutputId, setToolCtrlOutputId, "tool_ctrl_output_id", 0) \
    X(int, toolReleaseIfRlyOn, setToolReleaseIfRlyOn, "tool_release_if_rly_on", 1) \
    X(int, needCheckToolSensors, setNeedCheckToolSensors, "need_check_tool_sensors", 0) \
    X(int, toolCatchInputId, setToolCatchInputId, "tool_catch_input_id", -1) \
    X(int, toolReleaseInputId, setToolReleaseInputId, "tool_release_input_id", -1) \
    X(int, enableBlowTool, setEnableBlowTool, "enable_blow_tool", 0) \
    X(int, blowToolOutputId, setBlowToolOutputId, "blow_tool_output_id", 0) \
    X(int, blowToolIfRlyOn, setBlowToolIfRlyOn, "blow_tool_if_rly_on", 1) \
    X(int, enableBrushControl, setEnableBrushControl, "enable_brush_control", 0) \
    X(int, brushCtrlOutputId, setBrushCtrlOutputId, "brush_ctrl_output_id", 0) \
    X(int, brushUpIfRlyOn, setBrushUpIfRlyOn, "brush_up_if_rly_on", 1) \
    X(int, brushUpInputId, setBrushUpInputId, "brush_up_input_id", -1) \
    X(int, brushDownInputId, setBrushDownInputId, "brush_down_input_id", -1) \
    X(int, enableToolBasketControl, setEnableToolBasketControl, "enable_tool_basket_control", 0) \
    X(int, basketCtrlOutputId, setBasketCtrlOutputId, "basket_ctrl_output_id", 0) \
    X(int, basketOpenIfRlyOn, setBasketOpenIfRlyOn, "basket_open_if_rly_on", 1) \
    X(int, basketOnInputId, setBasketOnInputId, "basket_on_input_id", -1) \
    X(int, basketOffInputId, setBasketOffInputId, "basket_off_input_id", -1) \
    X(double, probeXMpos, setProbeXMpos, "probe_x_mpos", 0.0) \
    X(double, probeYMpos, setProbeYMpos, "probe_y_mpos", 0.0) \
    X(double, probeZMpos, setProbeZMpos, "probe_z_mpos", 0.0) \
    X(int, probeFastRate, setProbeFastRate, "probe_fast_rate", 200) \
    X(int, probeSlowRate, setProbeSlowRate, "probe_slow_rate", 10) \
    X(double, safeZPos, setSafeZPos, "safe_z_pos", 0.0) \
    X(int, fastRateXy, setFastRateXy, "fast_rate_xy", 5000) \
    X(int, slowRateXy, setSlowRateXy, "slow_rate_xy", 1000) \
    X(int, fastRateZ, setFastRateZ, "fast_rate_z", 2000) \
    X(int, slowRateZ, setSlowRateZ, "slow_rate_z", 500) \
    X(int, spindleStopTimeout, setSpindleStopTimeout, "spindle_stop_timeout", 5) \
    X(double, manualtcXMpos, setManualtcXMpos, "manualtc_x_mpos", 0.0) \
    X(double, manualtcYMpos, setManualtcYMpos, "manualtc_y_mpos", 0.0) \
    X(double, manualtcZMpos, setManualtcZMpos, "manualtc_z_mpos", 0.0) \
    X(bool, manualtcTloFromToolDb, setManualtcTloFromToolDb, "manualtc_tlo_from_tool_db", false)

// One row of "tc_params": one controller's tool-change parameters. A plain
// value; the accessors check nothing. id 0 is a row not stored yet.
class ToolChangeParams
{
public:
    ToolChangeParams() = default;
    ToolChangeParams(int id, int controllerId, int basketSize)
        : m_id(id), m_controllerId(controllerId), m_basketSize(basketSize)
    {
    }

#define QCNC_TC_ACCESSORS(type, getter, setter, column, def) \
    type getter() const { return m_##getter; } \
    void setter(const type &value) { m_##getter = value; }
    QCNC_TC_PARAMS_COLUMNS(QCNC_TC_ACCESSORS)
#undef QCNC_TC_ACCESSORS

    bool operator==(const ToolChangeParams &other) const;
    bool operator!=(const ToolChangeParams &other) const { return !(*this == other); }

private:
#define QCNC_TC_FIELD(type, getter, setter, column, def) type m_##getter = def;
    QCNC_TC_PARAMS_COLUMNS(QCNC_TC_FIELD)
#undef QCNC_TC_FIELD
};

// The store of "tc_params", one row per controller (kept so by its writers:
// a row is inserted only by saving a record with id 0, whose holder keeps
// the returned id). Stateless; each operation runs on the given database or
// the application's.
//
// basket_size belongs to the tools dialog alone: loads do not read it (a
// loaded record has 0), updates do not write it; only an insert,
// setBasketSize and basketSize touch it. Failures are logged by the
// database; loads then give empty lists, basketSize 0, rotaryAxis an empty
// text, an insert id 0.
class ToolChangeParamsSettings
{
public:
    // Every row, ordered by controller.
    QList<ToolChangeParams> loadAllParams(SettingsBase *db = nullptr) const;
    // The controller's rows (one, normally).
    QList<ToolChangeParams> loadParams(int controllerId, SettingsBase *db = nullptr) const;
    // The new row id; 0 after a failure.
    int insertParams(const ToolChangeParams &params, SettingsBase *db = nullptr) const;
    // The record's id, whether a row changed or not.
    int updateParams(const ToolChangeParams &params, SettingsBase *db = nullptr) const;
    // insertParams for id 0, else updateParams; the caller keeps the id.
    int saveParams(const ToolChangeParams &params, SettingsBase *db = nullptr) const;
    void deleteParams(const ToolChangeParams &params, SettingsBase *db = nullptr) const
    {
        deleteParamsById(params.id(), db);
    }
    void deleteParamsById(int id, SettingsBase *db = nullptr) const;
    void deleteControllerParams(int controllerId, SettingsBase *db = nullptr) const;
    void deleteAllParams(SettingsBase *db = nullptr) const;
    bool hasParams(int controllerId, SettingsBase *db = nullptr) const;

    // basket_size of the controller's first row; 0 without one.
    int basketSize(int controllerId, SettingsBase *db = nullptr) const;
    // Every row of the controller; nothing without one.
    void setBasketSize(int basketSize, int controllerId, SettingsBase *db = nullptr) const;
    // rotary_axis of the controller's first row; empty without one.
    static QString rotaryAxis(int controllerId, SettingsBase *db = nullptr);
};
