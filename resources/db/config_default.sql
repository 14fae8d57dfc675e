-- The default configuration database that the program writes as "config.db"
-- when the file is missing. The build turns this script into a database file
-- with the sqlite3 command-line tool and links the result into the program.
--
-- The layout is deliberately an older one: executive_node lacks the axis and
-- limit columns and macros has its own column order. Opening the file runs
-- the schema set-up and the upgrade, which add the missing tables, columns and
-- default rows, so this script only holds what the shipped file held.
--
-- The four user macros are global (controller_id is empty text). Each asks
-- for its parameters, remembers them as script variables, writes a G-code
-- program into the user's home folder and adds it to the task list. Their
-- texts contain no single quote, so the SQL literals need no escaping.

PRAGMA page_size = 4096;
PRAGMA encoding = 'UTF-8';

BEGIN TRANSACTION;

CREATE TABLE controllers(id INTEGER PRIMARY KEY AUTOINCREMENT, board_serial VARCHAR(40));

CREATE TABLE work_profile(id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, name TEXT, g0_velocity TEXT, acceleration TEXT, junction_deviation REAL, override_gcode_xy_feedrate INTEGER, xy_feed_rate INTEGER, base_profile INTEGER);

CREATE TABLE executive_node(id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, name VARCHAR(255), tool_type INTEGER, zero_offset VARCHAR(100), driver_type INTEGER, rotary_axis VARCHAR(1), pin VARCHAR(3), activation_action INTEGER, activation_delay_before REAL, activation_delay_after REAL, activation_macro_bindings_id INTEGER, deactivation_action INTEGER, deactivation_delay_before REAL, deactivation_delay_after REAL, deactivation_macro_bindings_id INTEGER, work_profile_id INTEGER, bind_gcode_tool_number INTEGER, gcode_tool_number INTEGER, FOREIGN KEY(controller_id) REFERENCES controllers(id) ON DELETE CASCADE FOREIGN KEY(work_profile_id) REFERENCES work_profile(id));

CREATE TABLE macrocalls(id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, uuid VARCHAR(40), `index` INTEGER, command VARCHAR(255), macros TEXT, enabled INTEGER, FOREIGN KEY(controller_id) REFERENCES controllers(id) ON DELETE CASCADE);

CREATE TABLE macros(id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER REFERENCES controllers (id) ON DELETE CASCADE, uuid VARCHAR(40), name VARCHAR(255), "index" INTEGER, description VARCHAR(255), script TEXT, hidden INTEGER, show INTEGER, hot_key VARCHAR(30));

INSERT INTO macros(id, controller_id, uuid, name, "index", description, script, hidden, show, hot_key) VALUES (1, '', '{62e638e5-f3b3-4d84-9ce8-e79a350c7579}', 'ПРМ.ВЫБ', 0, 'Макрос для фрезеровки прямоугольной выборки', '{
// Фрезеровка прямоугольной выборки.
// Ноль детали: левый передний угол выборки на поверхности заготовки.
// Выборка снимается слоями по Z; каждый слой обходится прямоугольными
// проходами от центра к стенкам. Параметры запоминаются в переменных скрипта.
var title = "Прямоугольная выборка";
var keys = ["pocket_rect_size_x", "pocket_rect_size_y", "pocket_rect_depth", "pocket_rect_step_z", "pocket_rect_tool_diam", "pocket_rect_stepover", "pocket_rect_feed", "pocket_rect_plunge", "pocket_rect_safe_z", "pocket_rect_rpm"];
var labels = ["Размер по X, мм", "Размер по Y, мм", "Глубина, мм", "Шаг по Z, мм", "Диаметр фрезы, мм", "Шаг по XY, % от диаметра", "Подача XY, мм/мин", "Подача врезания, мм/мин", "Безопасная высота Z, мм", "Обороты шпинделя, об/мин"];
var defaults = [100, 60, 5, 1, 6, 40, 1000, 300, 5, 12000];
var current = [];
for (var i = 0; i < keys.length; i++) {
    var saved = $.readvar(keys[i]);
    current.push(String(saved === undefined ? defaults[i] : saved));
}
var answer = $.input(title, labels, current);
if (answer.length != keys.length)
    $.exit();
var p = [];
for (var i = 0; i < keys.length; i++) {
    var v = parseFloat(String(answer[i]).replace(",", "."));
    if (isNaN(v) || v < 0) {
        $.message("Неверное значение: " + labels[i]);
        $.exit();
    }
    p.push(v);
}
for (var i = 0; i < keys.length; i++)
    $.savevar(keys[i], p[i]);
var sizeX = p[0], sizeY = p[1], depth = p[2], stepZ = p[3], tool = p[4], stepover = p[5];
var feed = p[6], plunge = p[7], safeZ = p[8], rpm = p[9];
if (tool <= 0 || stepZ <= 0 || stepover <= 0 || depth <= 0 || sizeX <= tool || sizeY <= tool) {
    $.message("Фреза должна быть меньше выборки, глубина и шаги больше нуля.");
    $.exit();
}
// Numbers of the program as the program writes its own ($.num).
function n(v) {
    return $.num(v);
}
var r = tool / 2;
var s = tool * Math.min(stepover, 100) / 100;
var cx = sizeX / 2, cy = sizeY / 2;
var hx = cx - r, hy = cy - r;
var rings = [];
for (var i = 0; ; i++) {
    var ax = hx - i * s, ay = hy - i * s;
    if (ax <= 0 || ay <= 0) {
        rings.push([Math.max(ax, 0), Math.max(ay, 0)]);
        break;
    }
    rings.push([ax, ay]);
}
rings.reverse();
var g = [];
g.push("(" + title + " " + n(sizeX) + " x " + n(sizeY) + ", глубина " + n(depth) + ", фреза " + n(tool) + ")");
g.push("G21 G90 G17");
g.push("G0 Z" + n(safeZ));
g.push("M3 S" + n(rpm));
g.push("G0 X" + n(cx) + " Y" + n(cy));
var z = 0;
while (z > -depth + 1e-9) {
    z = Math.max(z - stepZ, -depth);
    g.push("G1 Z" + n(z) + " F" + n(plunge));
    for (var k = 0; k < rings.length; k++) {
        var ax = rings[k][0], ay = rings[k][1];
        g.push("G1 X" + n(cx - ax) + " Y" + n(cy - ay) + " F" + n(feed));
        g.push("G1 X" + n(cx + ax));
        g.push("G1 Y" + n(cy + ay));
        g.push("G1 X" + n(cx - ax));
        g.push("G1 Y" + n(cy - ay));
    }
    g.push("G1 X" + n(cx) + " Y" + n(cy));
}
g.push("G0 Z" + n(safeZ));
g.push("M5");
g.push("M30");
var path = $.user.home_directory() + "/pocket_rect.nc";
var f = $.file.open(path, "w");
if (!f) {
    $.message("Не удалось записать файл " + path);
    $.exit();
}
f.write(g.join("\n") + "\n");
f.close();
$.tasklist.add_task(path);
$.message("Программа записана в файл " + path + " и добавлена в список заданий.");
}', 0, 1, '');

INSERT INTO macros(id, controller_id, uuid, name, "index", description, script, hidden, show, hot_key) VALUES (2, '', '{141f157f-7bee-410b-ad78-549dae8ff4c3}', 'КРГ.ВЫБ.', 1, 'Макрос для фрезеровки круглой выборки', '{
// Фрезеровка круглой выборки.
// Ноль детали: центр выборки на поверхности заготовки.
// Каждый слой снимается спиралью из полуокружностей от центра,
// затем стенка обходится полной окружностью.
var title = "Круглая выборка";
var keys = ["pocket_round_diam", "pocket_round_depth", "pocket_round_step_z", "pocket_round_tool_diam", "pocket_round_stepover", "pocket_round_feed", "pocket_round_plunge", "pocket_round_safe_z", "pocket_round_rpm"];
var labels = ["Диаметр выборки, мм", "Глубина, мм", "Шаг по Z, мм", "Диаметр фрезы, мм", "Шаг по XY, % от диаметра", "Подача XY, мм/мин", "Подача врезания, мм/мин", "Безопасная высота Z, мм", "Обороты шпинделя, об/мин"];
var defaults = [50, 5, 1, 6, 40, 1000, 300, 5, 12000];
var current = [];
for (var i = 0; i < keys.length; i++) {
    var saved = $.readvar(keys[i]);
    current.push(String(saved === undefined ? defaults[i] : saved));
}
var answer = $.input(title, labels, current);
if (answer.length != keys.length)
    $.exit();
var p = [];
for (var i = 0; i < keys.length; i++) {
    var v = parseFloat(String(answer[i]).replace(",", "."));
    if (isNaN(v) || v < 0) {
        $.message("Неверное значение: " + labels[i]);
        $.exit();
    }
    p.push(v);
}
for (var i = 0; i < keys.length; i++)
    $.savevar(keys[i], p[i]);
var diam = p[0], depth = p[1], stepZ = p[2], tool = p[3], stepover = p[4];
var feed = p[5], plunge = p[6], safeZ = p[7], rpm = p[8];
if (tool <= 0 || stepZ <= 0 || stepover <= 0 || depth <= 0 || diam <= tool) {
    $.message("Фреза должна быть меньше выборки, глубина и шаги больше нуля.");
    $.exit();
}
// Numbers of the program as the program writes its own ($.num).
function n(v) {
    return $.num(v);
}
var R = diam / 2 - tool / 2;
var s = tool * Math.min(stepover, 100) / 100;
var g = [];
g.push("(" + title + " D" + n(diam) + ", глубина " + n(depth) + ", фреза " + n(tool) + ")");
g.push("G21 G90 G17");
g.push("G0 Z" + n(safeZ));
g.push("M3 S" + n(rpm));
g.push("G0 X0 Y0");
var z = 0;
while (z > -depth + 1e-9) {
    z = Math.max(z - stepZ, -depth);
    g.push("G1 Z" + n(z) + " F" + n(plunge));
    var x = 0;
    for (var m = 0; (m + 1) * s <= R; m++) {
        var xe = (m + 1) * s;
        g.push("G2 X" + n(xe) + " Y0 I" + n(s / 2 - x) + " J0 F" + feed);
        x = xe;
        xe = -(m + 1) * s;
        g.push("G2 X" + n(xe) + " Y0 I" + n(-x) + " J0");
        x = xe;
    }
    g.push("G1 X" + n(-R) + " Y0 F" + feed);
    g.push("G2 X" + n(-R) + " Y0 I" + n(R) + " J0");
    g.push("G1 X0 Y0");
}
g.push("G0 Z" + n(safeZ));
g.push("M5");
g.push("M30");
var path = $.user.home_directory() + "/pocket_round.nc";
var f = $.file.open(path, "w");
if (!f) {
    $.message("Не удалось записать файл " + path);
    $.exit();
}
f.write(g.join("\n") + "\n");
f.close();
$.tasklist.add_task(path);
$.message("Программа записана в файл " + path + " и добавлена в список заданий.");
}', 0, 1, '');

INSERT INTO macros(id, controller_id, uuid, name, "index", description, script, hidden, show, hot_key) VALUES (3, '', '{bdb6b2b4-04e2-4b25-b4c3-3bdffe4bfa5d}', 'ПРМ.КОН.', 2, 'Макрос для фрезеровки контура прямоугольной формы', '{
// Фрезеровка прямоугольного контура.
// Ноль детали: левый передний угол прямоугольника на поверхности заготовки.
// Фреза идёт снаружи контура (сторона 1) или внутри него (сторона 0)
// с отступом на радиус фрезы, слоями по Z.
var title = "Прямоугольный контур";
var keys = ["contour_rect_size_x", "contour_rect_size_y", "contour_rect_depth", "contour_rect_step_z", "contour_rect_tool_diam", "contour_rect_outside", "contour_rect_feed", "contour_rect_plunge", "contour_rect_safe_z", "contour_rect_rpm"];
var labels = ["Размер по X, мм", "Размер по Y, мм", "Глубина, мм", "Шаг по Z, мм", "Диаметр фрезы, мм", "Сторона: 1 снаружи, 0 внутри", "Подача XY, мм/мин", "Подача врезания, мм/мин", "Безопасная высота Z, мм", "Обороты шпинделя, об/мин"];
var defaults = [100, 60, 5, 1, 6, 1, 1000, 300, 5, 12000];
var current = [];
for (var i = 0; i < keys.length; i++) {
    var saved = $.readvar(keys[i]);
    current.push(String(saved === undefined ? defaults[i] : saved));
}
var answer = $.input(title, labels, current);
if (answer.length != keys.length)
    $.exit();
var p = [];
for (var i = 0; i < keys.length; i++) {
    var v = parseFloat(String(answer[i]).replace(",", "."));
    if (isNaN(v) || v < 0) {
        $.message("Неверное значение: " + labels[i]);
        $.exit();
    }
    p.push(v);
}
for (var i = 0; i < keys.length; i++)
    $.savevar(keys[i], p[i]);
var sizeX = p[0], sizeY = p[1], depth = p[2], stepZ = p[3], tool = p[4], outside = p[5] != 0;
var feed = p[6], plunge = p[7], safeZ = p[8], rpm = p[9];
if (tool <= 0 || stepZ <= 0 || depth <= 0 || (!outside && (sizeX <= tool || sizeY <= tool))) {
    $.message("Фреза должна быть меньше контура, глубина и шаг больше нуля.");
    $.exit();
}
// Numbers of the program as the program writes its own ($.num).
function n(v) {
    return $.num(v);
}
var d = outside ? tool / 2 : -tool / 2;
var x0 = -d, y0 = -d, x1 = sizeX + d, y1 = sizeY + d;
var g = [];
g.push("(" + title + " " + n(sizeX) + " x " + n(sizeY) + ", глубина " + n(depth) + ", фреза " + n(tool) + ")");
g.push("G21 G90 G17");
g.push("G0 Z" + n(safeZ));
g.push("M3 S" + n(rpm));
g.push("G0 X" + n(x0) + " Y" + n(y0));
var z = 0;
while (z > -depth + 1e-9) {
    z = Math.max(z - stepZ, -depth);
    g.push("G1 Z" + n(z) + " F" + n(plunge));
    g.push("G1 Y" + n(y1) + " F" + n(feed));
    g.push("G1 X" + n(x1));
    g.push("G1 Y" + n(y0));
    g.push("G1 X" + n(x0));
}
g.push("G0 Z" + n(safeZ));
g.push("M5");
g.push("M30");
var path = $.user.home_directory() + "/contour_rect.nc";
var f = $.file.open(path, "w");
if (!f) {
    $.message("Не удалось записать файл " + path);
    $.exit();
}
f.write(g.join("\n") + "\n");
f.close();
$.tasklist.add_task(path);
$.message("Программа записана в файл " + path + " и добавлена в список заданий.");
}', 0, 1, '');

INSERT INTO macros(id, controller_id, uuid, name, "index", description, script, hidden, show, hot_key) VALUES (4, '', '{ed5fc1b1-255f-4337-b4ad-7ccf5836c2c3}', 'КРГ.КОН.', 3, 'Макрос для фрезеровки контура круглой формы', '{
// Фрезеровка круглого контура.
// Ноль детали: центр окружности на поверхности заготовки.
// Фреза идёт снаружи окружности (сторона 1) или внутри неё (сторона 0)
// с отступом на радиус фрезы, слоями по Z.
var title = "Круглый контур";
var keys = ["contour_round_diam", "contour_round_depth", "contour_round_step_z", "contour_round_tool_diam", "contour_round_outside", "contour_round_feed", "contour_round_plunge", "contour_round_safe_z", "contour_round_rpm"];
var labels = ["Диаметр контура, мм", "Глубина, мм", "Шаг по Z, мм", "Диаметр фрезы, мм", "Сторона: 1 снаружи, 0 внутри", "Подача XY, мм/мин", "Подача врезания, мм/мин", "Безопасная высота Z, мм", "Обороты шпинделя, об/мин"];
var defaults = [50, 5, 1, 6, 1, 1000, 300, 5, 12000];
var current = [];
for (var i = 0; i < keys.length; i++) {
    var saved = $.readvar(keys[i]);
    current.push(String(saved === undefined ? defaults[i] : saved));
}
var answer = $.input(title, labels, current);
if (answer.length != keys.length)
    $.exit();
var p = [];
for (var i = 0; i < keys.length; i++) {
    var v = parseFloat(String(answer[i]).replace(",", "."));
    if (isNaN(v) || v < 0) {
        $.message("Неверное значение: " + labels[i]);
        $.exit();
    }
    p.push(v);
}
for (var i = 0; i < keys.length; i++)
    $.savevar(keys[i], p[i]);
var diam = p[0], depth = p[1], stepZ = p[2], tool = p[3], outside = p[4] != 0;
var feed = p[5], plunge = p[6], safeZ = p[7], rpm = p[8];
if (tool <= 0 || stepZ <= 0 || depth <= 0 || (!outside && diam <= tool)) {
    $.message("Фреза должна быть меньше контура, глубина и шаг больше нуля.");
    $.exit();
}
// Numbers of the program as the program writes its own ($.num).
function n(v) {
    return $.num(v);
}
var R = outside ? diam / 2 + tool / 2 : diam / 2 - tool / 2;
var g = [];
g.push("(" + title + " D" + n(diam) + ", глубина " + n(depth) + ", фреза " + n(tool) + ")");
g.push("G21 G90 G17");
g.push("G0 Z" + n(safeZ));
g.push("M3 S" + n(rpm));
g.push("G0 X" + n(-R) + " Y0");
var z = 0;
while (z > -depth + 1e-9) {
    z = Math.max(z - stepZ, -depth);
    g.push("G1 Z" + n(z) + " F" + n(plunge));
    g.push("G2 X" + n(-R) + " Y0 I" + n(R) + " J0 F" + feed);
}
g.push("G0 Z" + n(safeZ));
g.push("M5");
g.push("M30");
var path = $.user.home_directory() + "/contour_round.nc";
var f = $.file.open(path, "w");
if (!f) {
    $.message("Не удалось записать файл " + path);
    $.exit();
}
f.write(g.join("\n") + "\n");
f.close();
$.tasklist.add_task(path);
$.message("Программа записана в файл " + path + " и добавлена в список заданий.");
}', 0, 1, '');

COMMIT;
