#version 110
// The one fragment shader of the 3D view. Lines and points take their vertex
// colour, triangles the bound texture; dashed lines drop fragments by a
// pattern anchored to window coordinates along the line's main direction.

uniform sampler2D texture;

varying vec4 v_color;
varying vec2 v_position;
varying vec2 v_start;
varying vec2 v_texcoord;
varying float v_type;

const int DATA_TYPE_DASH = 1;
const int DATA_TYPE_DASH_DOT = 2;
const int DATA_TYPE_TRIANGLE = 4;
const float factor = 2.0;

void main()
{
    int type = int(v_type + 0.1);
    if (type == DATA_TYPE_DASH || type == DATA_TYPE_DASH_DOT) {
        vec2 d = v_position - v_start;
        float coord = abs(d.x) > abs(d.y) ? gl_FragCoord.x : gl_FragCoord.y;
        if (type == DATA_TYPE_DASH) {
            // Dashes and gaps of about 6.3 pixels.
            if (cos(coord / factor) > 0.0)
                discard;
        } else {
            // A dash of half the 25-pixel period and a dot of about 2.5 pixels.
            float v = cos(coord / factor * 0.5);
            if (v > 0.0 && v < 0.95)
                discard;
        }
        gl_FragColor = v_color;
    } else if (type == DATA_TYPE_TRIANGLE) {
        gl_FragColor = texture2D(texture, v_texcoord);
    } else {
        gl_FragColor = v_color;
    }
}
