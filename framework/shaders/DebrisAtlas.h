// The atlas capture: every piece owns one 32 x 32 tile of a 12 x 8 grid. In the
// frame a piece is born its tile takes the picture around its birth place, so it
// keeps showing the patch it broke off from for its whole life; every other tile
// is copied from the previous atlas unchanged.
#pragma once

namespace zyk {

inline constexpr const char* kDebrisAtlasFS = R"GLSL(#version 410 core
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;
in vec2 uv;
out vec4 fragColor;
void main()
{
  const vec2 grid = vec2( 12.0, 8.0 );
  vec2 tile = clamp( floor( uv * grid ), vec2( 0.0 ), grid - 1.0 );
  int i = int( tile.y ) * 12 + int( tile.x );
  vec4 s2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
  // A flag that is not plainly set (including a non-finite one) keeps the old tile.
  if( !( s2.z >= 0.5 ) )
  {
    fragColor = texture( prevAtlas, uv );
    return;
  }
  vec2 loc = fract( uv * grid ) * 2.0 - 1.0;
  vec2 birth = texelFetch( s0Tex, ivec2( i, 0 ), 0 ).xy;
  fragColor = texture( fxTex, birth + loc * s2.x * vec2( 1.0 / max( aspect, 1e-4 ), 1.0 ) );
}
)GLSL";

}  // namespace zyk
