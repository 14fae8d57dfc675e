#version 110
// The one vertex shader of the 3D view. Each vertex is 40 bytes: position,
// colour, per-type data and the type code (see the fragment shader).

uniform mat4 p_matrix;
uniform mat4 v_matrix;
uniform mat4 m_matrix;

attribute vec4 a_position;
attribute vec4 a_color;
attribute vec4 a_data;
attribute float a_type;

varying vec4 v_color;
varying vec2 v_position;
varying vec2 v_start;
varying vec2 v_texcoord;
varying float v_type;

const int DATA_TYPE_LINE = 0;
const int DATA_TYPE_DASH = 1;
const int DATA_TYPE_DASH_DOT = 2;
const int DATA_TYPE_POINT = 3;
const int DATA_TYPE_TRIANGLE = 4;

void main()
{
    mat4 mvp = p_matrix * v_matrix * m_matrix;
    int type = int(a_type + 0.1);
    vec4 position = mvp * a_position;

    v_position = vec2(0.0);
    v_start = vec2(0.0);
    v_texcoord = vec2(0.0);
    if (type == DATA_TYPE_DASH || type == DATA_TYPE_DASH_DOT) {
        // Only the direction of the line matters to the fragment shader.
        v_start = (mvp * a_data).xy;
        v_position = position.xy;
    }
    if (type == DATA_TYPE_POINT)
        gl_PointSize = a_data.x;
    if (type == DATA_TYPE_TRIANGLE)
        v_texcoord = a_data.yz;

    v_type = float(type);
    v_color = a_color;
    gl_Position = position;
}
