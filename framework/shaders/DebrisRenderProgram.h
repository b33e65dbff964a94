// The debris composite: the effect picture with every living piece drawn as a
// small lit object in the room, pieces at or behind the body's depth under the
// picture and pieces flying at the camera over it, self-lit materials adding
// glow, and a contact shadow on the floor. It writes the host's output directly,
// so it also stretches the effect picture to the output size. No GL blending:
// every layer is composited here, premultiplied, and the result is always a
// valid premultiplied colour.
#pragma once

namespace zyk {

// What the binning and the drawing both need of a piece: its state read texel
// by texel, its projection and its reach. One text, so both programs compute
// the same reach from the same arithmetic.
//
// The reach bounds everything the drawing can colour: the largest drawn size
// (growth over the life and the end-of-life swelling of 1.35), the farthest a
// shape's coverage, the end-of-life blur or the light point's halo stays
// above about 1/255 (in sizes), the stretch along the travel, one frame of
// motion blur, the flutter sway, and the grid snap that moves a quantised
// piece's centre by up to half a cell on each axis.
#define ZYK_DEBRIS_PIECE_COMMON                                                       \
  "#version 410 core\n"                                                              \
  "uniform sampler2D s0Tex;\n"                                                       \
  "uniform sampler2D s1Tex;\n"                                                       \
  "uniform sampler2D s2Tex;\n"                                                       \
  "uniform sampler2D s3Tex;\n"                                                       \
  "uniform float lastDt;\n"                                                          \
  "uniform float aspect;\n"                                                          \
  "uniform float mStretch;\n"                                                        \
  "uniform float mExpand;\n"                                                         \
  "uniform float mFlutA;\n"                                                          \
  "uniform float mFlutW;\n"                                                          \
  "#ifdef FX_FIXED_MATERIAL\n"                                                       \
  "const float mQuant = FX_M_QUANT;\n"                                               \
  "const int mShape = FX_M_SHAPE;\n"                                                 \
  "const bool flutters = FX_M_FLUTTERS;\n"                                           \
  "#else\n"                                                                          \
  "uniform float mQuant;\n"                                                          \
  "uniform int mShape;\n"                                                            \
  "#define flutters ( mFlutW > 0.0 )\n"                                              \
  "#endif\n"                                                                         \
  "in vec2 uv;\n"                                                                    \
  "out vec4 fragColor;\n"                                                            \
  "const float DCAM = 2.0;\n"                                                        \
  "struct Piece { vec2 pos; vec2 vel; float size; float ph; float z; float tilt;\n"   \
  "  float persp; vec2 cp; vec2 vP; float spd; float sz0; float ext; };\n"            \
  "float pieceReach( float sz0, float spd, float persp )\n"                           \
  "{\n"                                                                              \
  "  float szMax = sz0 * ( 1.0 + max( mExpand, 0.0 ) ) * 1.35;\n"                    \
  "  float radius = mShape == 5 ? 3.1 : mShape == 4 ? 1.95 : 1.75;\n"                \
  "  float stretch = 1.0 + abs( mStretch ) * spd * ( mShape == 6 ? 14.0 : 8.0 );\n"  \
  "  if( mQuant > 0.5 ) return szMax * radius * stretch + 0.7072 * max( szMax, 0.004 );\n" \
  "  return szMax * radius * stretch + radius * 0.5 * spd * lastDt +\n"              \
  "         abs( mFlutA ) / max( mFlutW, 1e-3 ) * persp;\n"                          \
  "}\n"                                                                              \
  "Piece readPiece( int i, float asp )\n"                                             \
  "{\n"                                                                              \
  "  ivec2 texel = ivec2( i, 0 );\n"                                                 \
  "  vec4 s0 = texelFetch( s0Tex, texel, 0 );\n"                                     \
  "  vec4 s2 = texelFetch( s2Tex, texel, 0 );\n"                                     \
  "  vec4 s3 = texelFetch( s3Tex, texel, 0 );\n"                                     \
  "  Piece p;\n"                                                                     \
  "  p.pos = clamp( s0.xy, -1e3, 1e3 );\n"                                           \
  "  p.vel = clamp( s0.zw, -1e4, 1e4 );\n"                                           \
  "  p.size = clamp( s2.x, 0.0, 10.0 );\n"                                           \
  "  p.ph = clamp( s2.y, -1e3, 1e3 );\n"                                             \
  "  p.z = clamp( s3.x, -1.1, 3.0 );\n"                                              \
  "  p.tilt = s3.z;\n"                                                               \
  "  p.persp = DCAM / max( DCAM + p.z, 0.35 );\n"                                    \
  "  vec2 C = vec2( asp * 0.5, 0.5 );\n"                                             \
  "  p.cp = C + ( vec2( p.pos.x * asp, p.pos.y ) - C ) * p.persp;\n"                 \
  "  p.vP = vec2( p.vel.x * asp, p.vel.y ) * p.persp;\n"                             \
  "  p.spd = length( p.vP );\n"                                                      \
  "  p.sz0 = p.size * p.persp;\n"                                                    \
  "  p.ext = pieceReach( p.sz0, p.spd, p.persp );\n"                                 \
  "  return p;\n"                                                                    \
  "}\n"                                                                              \
  "float pieceLife( int i ) { return texelFetch( s1Tex, ivec2( i, 0 ), 0 ).x; }\n"

// Shape numbers below this draw a shape of their own; this one, and any number
// outside them, draws the digital block. The C++ side reads the same number.
#define ZYK_DEBRIS_DIGITAL_SHAPE 8
// The # operator quotes its argument exactly as written, without expanding it. Used directly on
// ZYK_DEBRIS_DIGITAL_SHAPE it would put that name into the shader text, where GLSL knows no such
// identifier, so callers go through the wrapper below.
#define ZYK_DEBRIS_TEXT_(x) #x
// The extra call expands the argument before it is quoted: ZYK_DEBRIS_DIGITAL_SHAPE becomes 8,
// then "8". The compiler joins that literal with the raw strings on either side, and the shader
// reads mShape >= 8. ZYK_DEBRIS_SHADOW_REACH is a string already and is pasted in without this
// step.
#define ZYK_DEBRIS_TEXT(x) ZYK_DEBRIS_TEXT_(x)

// How far sideways a piece's floor shadow counts, as the largest exponent
// (squared distance over twice its squared spread): beyond it the shadow is below 1e-8.
#define ZYK_DEBRIS_SHADOW_REACH "18.0"

// Lists, for each cell of a coarse grid over the output, the pieces that can
// touch a pixel of it: their reach meets the cell, or the cell lies in the
// floor rows and the piece's floor shadow reaches it. Bit b of channel k marks
// piece 24 k + b (24 bits stay exact in a float). The drawing then visits only
// the pieces of its pixel's cell, in index order.
inline constexpr const char* kDebrisBinFS = ZYK_DEBRIS_PIECE_COMMON R"GLSL(
uniform vec2 binCount;
void main()
{
  float asp = max( aspect, 1e-4 );
  vec2 cell = floor( gl_FragCoord.xy );
  vec2 lo = cell / binCount, hi = ( cell + 1.0 ) / binCount;
  vec2 loP = vec2( lo.x * asp, lo.y ), hiP = vec2( hi.x * asp, hi.y );
  bool floorRows = lo.y < 0.08;
  vec4 bits = vec4( 0.0 );
  for( int i = 0; i < 96; ++i )
  {
    float life = pieceLife( i );
    if( !( life > 0.0 ) ) continue;
    Piece p = readPiece( i, asp );
    vec2 d = max( max( loP - p.cp, p.cp - hiP ), 0.0 );
    // A margin for the drawing's own rounding of the same numbers.
    bool reaches = length( d ) <= p.ext * 1.001 + 1e-5;
    bool shadows = floorRows && p.pos.y - 0.03 < 0.2 && life >= 0.001 &&
                   d.x * d.x <= )GLSL" ZYK_DEBRIS_SHADOW_REACH R"GLSL( * max( 2.0 * p.sz0 * p.sz0, 1e-6 ) * 1.001 + 1e-5;
    // A shifted integer, not exp2, which GLSL lets be inexact.
    if( reaches || shadows ) bits[i / 24] += float( 1u << uint( i % 24 ) );
  }
  fragColor = bits;
}
)GLSL";

// A pixel is settled in up to three steps: an empty cell returns the clamped picture, the first
// loop reduces the cell's pieces to the mask near, and the second loop shades what is left into a
// front and a back layer that are composited at the end. The early return applies the same clamps
// as the last lines. If the two differed, a picture with colour above its alpha would show the
// borders of the grid cells.
inline constexpr const char* kDebrisRenderFS = ZYK_DEBRIS_PIECE_COMMON R"GLSL(
uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D binTex;
uniform vec2 binCount;
uniform float ptime;
// A copy built for one material fixes only what the drawing compares (its
// shape, its grid, whether it flutters), so every branch on another shape or
// on a look the material does not have folds away, which the software
// renderer would otherwise run for every piece at every pixel. Numbers that
// enter arithmetic stay uniforms: folded in as constants they let the
// compiler regroup products and sums, and the copy would no longer draw
// exactly what the general program draws.
uniform float mLife;
uniform float mTwinkle;
uniform float mAdditive;

const vec3 Lk = vec3( -0.4472, 0.6202, 0.6202 );  // key light
const vec2 kGrid = vec2( 12.0, 8.0 );             // atlas tiles

// precise: no fused or reordered arithmetic, so every driver blinks the same blocks.
float h21( vec2 p )
{
  precise vec2 q = fract( p * vec2( 123.34, 456.21 ) );
  precise float d = dot( q, q + 45.32 );
  q += d;
  precise float r = fract( q.x * q.y );
  return r;
}

vec3 unpm( vec4 c, vec3 d ) { return c.a > 1e-3 ? c.rgb / c.a : d; }

// atan(0, 0) differs between drivers; the origin gets 0 everywhere.
float satan( float y, float x ) { return abs( x ) + abs( y ) < 1e-20 ? 0.0 : atan( y, x ); }

// The pieces are looked up inside loops whose trip depends on the pixel, where
// implicit derivatives are undefined; none of these textures has mip levels.
vec4 fx( vec2 p ) { return textureLod( fxTex, p, 0.0 ); }
vec4 tileAt( vec2 tile, vec2 t ) { return textureLod( atlasTex, ( tile + t ) / kGrid, 0.0 ); }

float specular( vec3 n, float power )
{
  return pow( max( dot( reflect( -Lk, n ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), power );
}

// A gas cloud fades long before its reach ends, most of all while it is young
// and small: true when the pixel lies where the cloud's coverage, after the
// end-of-life blur and the fades, is at most 0.001, which the drawing leaves
// out anyway. With r the pixel's distance from the centre in the cloud's own
// size, every term of the coverage is at most its weight times
// exp(-1.6 (r - 0.45)^2) once r >= 0.45, so past
// r = 0.45 + sqrt(ln(1000 A) / 1.6), A the sum of the weights, it is below
// 0.001. The motion blur shortens distances by at most 1 + blurLen and the
// sway moves the centre by at most its amplitude.
bool beyondCloud( Piece pc, float life, vec2 P )
{
  float endB = 1.0 - smoothstep( 0.0, 0.5, life );
  float grow = 1.0 + mExpand * ( 1.0 - life );
  float sz = max( pc.sz0 * grow * ( 1.0 + 0.35 * endB ), 1e-6 );
  float blurLen = pc.spd * lastDt * 0.5 / max( sz, 1e-4 );
  float weights = ( 1.0 - 0.85 * endB ) * smoothstep( 0.0, 0.3, life ) *
                  ( 0.736 / ( grow * grow ) + 0.2975 * endB );
  float r = 0.45 + sqrt( max( log( max( 1000.0 * weights, 1e-30 ) ), 0.0 ) / 1.6 );
  float sway = abs( mFlutA ) / max( mFlutW, 1e-3 ) * pc.persp;
  // A margin for the rounding of the drawing's own arithmetic.
  return length( P - pc.cp ) > ( r * 1.01 + 0.01 ) * sz * ( 1.0 + blurLen ) + sway;
}

void main()
{
  float asp = max( aspect, 1e-4 );
  vec4 f = texture( fxTex, uv );
  vec2 P = vec2( uv.x * asp, uv.y );
  bool shadowRow = uv.y < 0.08;
  bool digital = mShape < 0 || mShape >= )GLSL" ZYK_DEBRIS_TEXT(ZYK_DEBRIS_DIGITAL_SHAPE) R"GLSL(;
  // Where the picture is exactly opaque it hides the whole back layer: the
  // pieces behind it, their glow and the floor shadow add nothing there.
  bool opaque = f.a == 1.0;

  vec4 front = vec4( 0.0 ), back = vec4( 0.0 );
  vec3 glowF = vec3( 0.0 ), glowB = vec3( 0.0 );
  float floorShadow = 0.0;

  // Only the pieces listed for this pixel's cell can touch it; bits go from
  // low to high, so the pieces are still drawn in index order.
  ivec2 cell = clamp( ivec2( uv * binCount ), ivec2( 0 ), ivec2( binCount ) - 1 );
  uvec4 cellBits = uvec4( clamp( texelFetch( binTex, cell, 0 ), 0.0, 16777215.0 ) );
  // Most of the picture has no piece near it: the picture itself, made valid.
  if( cellBits == uvec4( 0u ) )
  {
    float a = clamp( f.a, 0.0, 1.0 );
    fragColor = vec4( clamp( f.rgb, vec3( 0.0 ), vec3( a ) ), a );
    return;
  }

  // First the cheap tests of every piece of the cell: its floor shadow, and
  // whether it can show at this very pixel. Only those that can go through
  // the drawing below. A software renderer runs every statement of a loop's
  // body on each trip, whatever the branches, so the trips are what cost.
  uvec4 near = uvec4( 0u );
  int word = 0;
  uint bits = cellBits.x;
  while( true )
  {
    if( bits == 0u )
    {
      if( ++word > 3 ) break;
      bits = cellBits[word];
      continue;
    }
    int b = findLSB( bits );
    bits &= bits - 1u;
    int i = word * 24 + b;
    Piece pc = readPiece( i, asp );
    if( opaque && !( pc.z < -0.05 ) ) continue;
    float pieceLifeNow = pieceLife( i );

    // Contact shadow: only the bottom rows, only pieces near the floor.
    float hgt = pc.pos.y - 0.03;
    if( shadowRow && hgt < 0.2 && pieceLifeNow >= 0.001 )
    {
      vec2 sp = vec2( P.x - pc.cp.x, ( P.y - 0.03 ) * 5.0 );
      floorShadow = max( floorShadow, exp( -dot( sp, sp ) / max( 2.0 * pc.sz0 * pc.sz0, 1e-6 ) ) *
                                          exp( -12.0 * max( hgt, 0.0 ) ) * 0.5 );
    }

    // Reach.
    if( length( P - pc.cp ) > pc.ext ) continue;
    float life = clamp( pieceLifeNow, 0.0, 1.0 );
    if( !( life > 0.0 ) ) continue;
    if( mShape == 4 && !( mQuant > 0.5 ) && beyondCloud( pc, life, P ) ) continue;
    near[word] |= 1u << uint( b );
  }

  // The room light and the floor colour depend only on the pixel.
  vec3 env = vec3( 0.0 );
  vec4 floorTap = vec4( 0.0 );
  if( near != uvec4( 0u ) )
  {
    vec4 envS = fx( uv + vec2( 0.05 / asp, 0.0 ) ) + fx( uv - vec2( 0.05 / asp, 0.0 ) ) +
                fx( uv + vec2( 0.0, 0.05 ) ) + fx( uv - vec2( 0.0, 0.05 ) );
    env = unpm( envS * 0.25, vec3( 0.0 ) ) * min( envS.a * 0.25 + 0.15, 1.0 );
    floorTap = fx( vec2( uv.x, 0.04 ) );
  }

  word = 0;
  bits = near.x;
  while( true )
  {
    if( bits == 0u )
    {
      if( ++word > 3 ) break;
      bits = near[word];
      continue;
    }
    int i = word * 24 + findLSB( bits );
    bits &= bits - 1u;
    Piece pc = readPiece( i, asp );
    vec2 pos = pc.pos, vP = pc.vP, cp = pc.cp;
    float ph = pc.ph, z = pc.z, persp = pc.persp, spd = pc.spd, sz0 = pc.sz0;
    vec4 s1 = texelFetch( s1Tex, ivec2( i, 0 ), 0 );
    float life = clamp( s1.x, 0.0, 1.0 );

    float age = ( 1.0 - life ) * mLife;
    float endB = 1.0 - smoothstep( 0.0, 0.5, life );
    float sz = max( sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB ), 1e-6 );

    // Flutter sway.
    vec2 fl = vec2( mFlutA / max( mFlutW, 1e-3 ) * sin( mFlutW * age + ph ), 0.0 ) * persp;
    vec2 dp = P - cp - fl;

    // One frame of shutter; droplets and sparks stretch along their travel themselves.
    float blurLen = spd * lastDt * 0.5 / max( sz, 1e-4 );
    if( mShape != 3 && mShape != 6 && spd > 1e-4 )
    {
      vec2 e = vP / spd;
      dp -= e * dot( dp, e ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
    }

    // Quantised placement on a grid of the piece's own size.
    if( mQuant > 0.5 )
    {
      float q = max( sz, 0.004 );
      dp = P - ( floor( cp / q ) + 0.5 ) * q;
    }

    // Orientation and foreshortening.
    float ang = s1.z;
    float tilt = pc.tilt;
    if( flutters )
    {
      ang += 0.7 * sin( mFlutW * age + 1.3 * ph );
      tilt += 0.9 * sin( 0.7 * mFlutW * age + ph );
    }
    float ct = cos( tilt );
    float fore = max( abs( ct ), mShape == 2 ? 0.38 : 0.2 );
    float ca = cos( ang ), sa = sin( ang );
    vec2 l = vec2( ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y ) / sz;
    vec2 lf = vec2( l.x / fore, l.y );

    // Coverage first. It needs only where the pixel lies on the piece, and
    // most pixels within a piece's reach lie outside what it covers (the
    // reach allows for the largest look of every shape): those skip the
    // piece here, before any tile read, room light or lighting.
    float m = 0.0;
    float thick = 0.0;
    float r = length( lf );
    vec2 q = vec2( 0.0 );   // droplet: the pixel along and across its travel
    vec2 lq = vec2( 0.0 );  // digital block: the pixel on the unturned block
    if( mShape == 0 )
    {
      // Irregular fragment.
      float th = satan( lf.y, lf.x );
      float rr = 0.72 + 0.14 * sin( 3.0 * th + ph ) + 0.08 * sin( 5.0 * th + 1.7 * ph );
      m = 1.0 - smoothstep( rr - 0.06, rr, r );
      thick = smoothstep( rr - 0.12 - 0.25 * ( 1.0 - fore ), rr - 0.04, r ) * 0.35;
    }
    else if( mShape == 1 )
    {
      // Cut polygon.
      float nn = 3.0 + floor( fract( 0.37 * ph ) * 3.0 );
      float th = satan( lf.y, lf.x ) + ph;
      float rp = cos( 3.14159 / nn ) / cos( mod( th, 6.28318 / nn ) - 3.14159 / nn );
      m = 1.0 - smoothstep( 0.82 * rp - 0.03, 0.82 * rp, r );
      thick = smoothstep( 0.82 * rp - 0.1 - 0.35 * ( 1.0 - fore ), 0.82 * rp - 0.02, r );
    }
    else if( mShape == 2 )
    {
      // Leaf.
      float w = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
      m = abs( lf.y ) <= 1.0 ? 1.0 - smoothstep( w - 0.05, w, abs( lf.x ) ) : 0.0;
      thick = smoothstep( w - 0.1, w - 0.02, abs( lf.x ) ) * 0.25;
    }
    else if( mShape == 3 )
    {
      // Droplet.
      vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, -1.0 );
      q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / sz;
      q.x /= 1.0 + mStretch * spd * 8.0 + blurLen;
      m = 1.0 - smoothstep( 0.85, 1.0, length( q ) );
    }
    else if( mShape == 4 )
    {
      // Gas cloud.
      float rot = age * ( 0.6 + 0.4 * fract( ph ) );
      vec2 o1 = 0.45 * vec2( cos( ph + rot ), sin( ph + rot ) );
      vec2 o2 = 0.4 * vec2( cos( 1.7 * ph - rot ), sin( 1.7 * ph - rot ) );
      vec2 d1 = l - o1, d2 = l - o2;
      m = ( exp( -2.2 * dot( l, l ) ) + 0.7 * exp( -3.0 * dot( d1, d1 ) ) + 0.6 * exp( -3.5 * dot( d2, d2 ) ) ) * 0.32;
    }
    else if( mShape == 5 )
    {
      // Light point.
      float tw = 0.55 + 0.45 * sin( ptime * ( 14.0 + 10.0 * fract( ph ) ) + 5.0 * ph );
      m = ( exp( -14.0 * dot( l, l ) ) +
            0.5 * ( exp( -22.0 * abs( l.x ) ) * exp( -1.5 * l.y * l.y ) +
                    exp( -22.0 * abs( l.y ) ) * exp( -1.5 * l.x * l.x ) ) ) *
          mix( 1.0, tw, mTwinkle );
    }
    else if( mShape == 6 )
    {
      // Spark: the head leads, the tail trails; at rest it hangs below the centre.
      vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, 1.0 );
      vec2 qs = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / sz;
      float len = 1.0 + mStretch * spd * 14.0 + blurLen;
      float along = clamp( qs.x / len, -1.0, 0.3 );
      m = exp( -6.0 * qs.y * qs.y ) * smoothstep( -1.0, -0.2, along ) * ( 1.0 - smoothstep( 0.0, 0.3, qs.x / len ) );
      m *= mix( 1.0, 0.7 + 0.3 * sin( 30.0 * ptime + 7.0 * ph ), mTwinkle );
    }
    else if( mShape == 7 )
    {
      // Grain.
      m = 1.0 - smoothstep( 0.7, 1.0, length( l ) );
    }
    else
    {
      // Digital block: out in some 1/15-second slots, everywhere at once.
      if( h21( vec2( float( i ), floor( ptime * 15.0 ) ) ) < 0.18 ) continue;
      lq = dp / sz;
      float box = max( abs( lq.x ), abs( lq.y ) );
      m = box <= 0.7 ? 1.0 : 0.0;
      thick = box >= 0.55 ? 0.4 : 0.0;
    }

    if( mShape == 4 )
    {
      float grow = 1.0 + mExpand * ( 1.0 - life );
      m /= grow * grow;
    }
    if( mShape == 5 ) m += 0.18 / ( 1.0 + 10.0 * dot( l, l ) );

    // End of life: the edges melt into a blur while it fades.
    float blob = 0.85 * exp( -1.6 * dot( lf, lf ) );
    m = mix( m, min( m, blob ) + 0.35 * blob, endB ) * ( 1.0 - 0.85 * endB );

    // Depth of field.
    float dof = clamp( 0.35 * abs( z ), 0.0, 0.6 );
    m *= 1.0 - 0.35 * dof;
    m *= smoothstep( 0.0, 0.3, life ) / ( 1.0 + 0.3 * blurLen );

    if( !( m > 0.001 ) ) continue;

    // Facing.
    vec3 nRaw = vec3( ca * sin( tilt ), sa * sin( tilt ), ct );
    vec3 n = nRaw / max( length( nRaw ), 1e-6 );
    float dif = abs( dot( n, Lk ) );
    float backside = ct < 0.0 ? 0.62 : 1.0;

    // Tile.
    vec2 tile = vec2( float( i % 12 ), float( i / 12 ) );
    vec2 tuv = clamp( lf * 0.5 + 0.5, 0.02, 0.98 );

    // Colour.
    vec4 c = vec4( 0.0 );
    float emissive = 0.0;
    if( mShape == 0 )
    {
      c = tileAt( tile, tuv );
    }
    else if( mShape == 1 )
    {
      c = tileAt( tile, tuv );
      c.rgb += 0.3 * thick * c.a;
    }
    else if( mShape == 2 )
    {
      c = tileAt( tile, tuv );
      c.rgb *= 0.85 + 0.3 * smoothstep( -0.4, 0.4, lf.x );
      c.rgb += vec3( 0.12, 0.14, 0.05 ) * exp( -90.0 * lf.x * lf.x ) * c.a;
    }
    else if( mShape == 3 )
    {
      float lqd = length( q );
      vec3 body = unpm( tileAt( tile, vec2( 0.5 ) ), vec3( 0.6 ) );
      vec3 nd = vec3( 0.9 * q, sqrt( max( 1.0 - 0.81 * lqd * lqd, 0.0 ) ) );
      float fr = pow( clamp( 1.0 - nd.z, 0.0, 1.0 ), 3.0 );
      vec3 col = mix( body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr );
      col += 1.6 * specular( nd, 50.0 );
      c = vec4( col, 0.85 + 0.15 * fr );
    }
    else if( mShape == 4 )
    {
      c = vec4( unpm( tileAt( tile, clamp( l * 0.15 + 0.5, 0.02, 0.98 ) ), vec3( 0.5 ) ), 1.0 );
      emissive = mAdditive;
    }
    else if( mShape == 5 )
    {
      c = vec4( mix( unpm( tileAt( tile, vec2( 0.5 ) ), vec3( 1.0 ) ), vec3( 1.0 ), 0.35 ) * 1.6, 1.0 );
      emissive = 1.0;
    }
    else if( mShape == 6 )
    {
      float cool = smoothstep( 0.0, 1.0, age / max( mLife, 1e-3 ) );
      vec3 hot = mix( unpm( tileAt( tile, vec2( 0.5 ) ), vec3( 1.0, 0.7, 0.3 ) ), vec3( 1.0, 0.95, 0.8 ), 0.4 ) * 1.8;
      c = vec4( mix( hot, vec3( 1.0, 0.35, 0.08 ), 0.6 * cool ), 1.0 );
      emissive = 1.0;
    }
    else if( mShape == 7 )
    {
      c = vec4( unpm( tileAt( tile, vec2( 0.5 ) ), vec3( 0.7 ) ) * ( 0.8 + 0.4 * h21( vec2( float( i ), 3.0 ) ) ), 1.0 );
    }
    else
    {
      c = tileAt( tile, clamp( lq * 0.5 + 0.5, 0.02, 0.98 ) );
    }

    // Lighting of the solid shapes.
    if( emissive < 0.5 && mShape != 3 )
    {
      vec3 alb = unpm( c, vec3( 0.5 ) );
      float nearFloor = exp( -max( pos.y - 0.03, 0.0 ) * 10.0 );
      vec3 floorBounce = unpm( floorTap, env ) * 0.25 * nearFloor;
      vec3 col = alb * ( 0.34 + 0.8 * dif ) * backside + env * alb * 0.45 + floorBounce * alb;
      col = mix( col, col * 0.55, thick );
      if( mShape == 1 || digital ) col += 0.8 * specular( n, 40.0 );
      c = vec4( min( col, 1.0 ) * c.a, c.a );
    }

    // Variety, and depth dimming: far pieces are darker.
    c.rgb *= 0.72 + 0.56 * fract( ph * 3.17 );
    if( z > 0.0 ) c.rgb *= 1.0 - clamp( 0.18 * z, 0.0, 0.45 );

    // Layers: in front when flying at the camera, else behind the picture.
    bool inFront = z < -0.05;
    if( emissive > 0.0 )
    {
      vec3 glow = c.rgb * m * emissive;
      if( inFront ) glowF += glow;
      else glowB += glow;
      c *= 1.0 - emissive;
    }
    // The glow took any coverage above 1; over-compositing needs a coverage of at most 1.
    c *= min( m, 1.0 );
    if( inFront ) front = c + front * ( 1.0 - c.a );
    else back = c + back * ( 1.0 - c.a );
  }

  // Composite.
  vec4 gB = vec4( glowB, clamp( max( glowB.r, max( glowB.g, glowB.b ) ), 0.0, 1.0 ) );
  vec4 gF = vec4( glowF, clamp( max( glowF.r, max( glowF.g, glowF.b ) ), 0.0, 1.0 ) );
  vec4 behind = back + gB * ( 1.0 - back.a );
  behind += vec4( 0.0, 0.0, 0.0, floorShadow ) * ( 1.0 - behind.a );
  vec4 res = f + behind * ( 1.0 - f.a );
  vec4 infront = front + gF * ( 1.0 - front.a );
  vec4 o = infront + res * ( 1.0 - infront.a );
  // A non-finite sum (only crafted state can make one) falls back to the picture.
  if( any( isnan( o ) ) ) o = f;
  o.a = clamp( o.a, 0.0, 1.0 );
  fragColor = vec4( clamp( o.rgb, vec3( 0.0 ), vec3( o.a ) ), o.a );
}
)GLSL";

}  // namespace zyk
