// Stand-ins for the atlas and drawing programs until the piece drawing lands:
// the atlas is carried over unchanged and the effect picture is stretched to
// the output, so debris frames look like ordinary frames meanwhile. They take
// the same samplers and uniforms as the programs that replace them.
#pragma once

namespace zyk {

inline constexpr const char* kDebrisAtlasPlaceholderFS = R"GLSL(#version 410 core
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;
in vec2 uv;
out vec4 fragColor;
void main()
{
	fragColor = textureLod( prevAtlas, uv, 0.0 );
}
)GLSL";

inline constexpr const char* kDebrisRenderPlaceholderFS = R"GLSL(#version 410 core
uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float lastDt;
uniform float aspect;
uniform float ptime;
in vec2 uv;
out vec4 fragColor;
void main()
{
	vec4 f = texture( fxTex, uv );
	float a = clamp( f.a, 0.0, 1.0 );
	fragColor = vec4( min( max( f.rgb, vec3( 0.0 ) ), vec3( a ) ), a );
}
)GLSL";

}  // namespace zyk
