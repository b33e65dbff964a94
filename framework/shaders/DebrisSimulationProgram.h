// The debris simulation: one fragment per piece over a 96 x 1 target. Every
// pass computes the whole update of its piece from the previous state and
// writes the part its stage selects, so the four passes agree on every piece.
#pragma once

namespace zyk {

// Each fragment loads one piece from four state textures, then either moves it (life above 0) or
// tries to give it a new birth. The targets hold position and velocity; life, gravity, angle and
// spin; size, random value, birth flag and lifetime scale; depth, depth speed, tilt and tilt
// speed. All four passes need the same previous textures, seed and dt, so the new state may
// replace the old one only after the last pass. An all-zero texel is a dead piece, which makes
// cleared textures a valid start.
inline constexpr const char* kDebrisSimulationFS = R"GLSL(#version 410 core
uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D physTex;
uniform sampler2D fieldTex;
uniform sampler2D motionTex;
uniform sampler2D s3Tex;
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float stage;
uniform float aspect;
uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;
uniform float mCollide;
uniform float mFloor;
in vec2 uv;
out vec4 fragColor;

// precise: no fused or reordered arithmetic, so every driver hashes alike.
float h21( vec2 p )
{
  precise vec2 q = fract( p * vec2( 123.34, 456.21 ) );
  precise float d = dot( q, q + 45.32 );
  q += d;
  precise float r = fract( q.x * q.y );
  return r;
}

float h( float a, float b ) { return h21( vec2( a, b ) ); }

// Explicit level 0 everywhere: fragments of one quad take different branches,
// where implicit derivatives would be undefined.
vec4 at( sampler2D s, vec2 p ) { return textureLod( s, p, 0.0 ); }

// Slope of the wide mask blur: it points into the body, so its negative is the outward normal.
vec2 wideSlope( vec2 p )
{
  const float o = 0.004;
  return vec2( at( fieldTex, p + vec2( o, 0.0 ) ).b - at( fieldTex, p - vec2( o, 0.0 ) ).b,
               at( fieldTex, p + vec2( 0.0, o ) ).b - at( fieldTex, p - vec2( 0.0, o ) ).b );
}

// A NaN or infinity anywhere in a piece would keep it alive forever; such a piece dies.
bool isFinite4( vec4 v )
{
  uvec4 e = floatBitsToUint( v ) & uvec4( 0x7f800000u );
  return all( notEqual( e, uvec4( 0x7f800000u ) ) );
}

void main()
{
  int idx = int( floor( gl_FragCoord.x ) );
  float i = float( idx );
  ivec2 texel = ivec2( idx, 0 );
  vec4 a0 = texelFetch( s0Tex, texel, 0 );
  vec4 a1 = texelFetch( s1Tex, texel, 0 );
  vec4 a2 = texelFetch( s2Tex, texel, 0 );
  vec4 a3 = texelFetch( s3Tex, texel, 0 );

  vec2 pos = a0.xy;
  vec2 vel = a0.zw;
  float life = a1.x;
  float grav = a1.y;
  float ang = a1.z;
  float spin = a1.w;
  float size = a2.x;
  float sd = a2.y;
  float spawned = 0.0;
  float lifeS = a2.w > 0.1 ? a2.w : 1.0;
  float z = a3.x;
  float vz = a3.y;
  float tilt = a3.z;
  float tspd = a3.w;

  if ( life > 0.0 )
  {
    // Drag toward the terminal velocity, solved exactly over dt so the path
    // does not depend on the frame rate; big pieces keep their speed longer.
    float sizeMid = 0.5 * ( mSizeMin + mSizeMax );
    float tau = max( mTau * clamp( size / max( sizeMid, 1e-4 ), 0.35, 2.8 ), 1e-4 );
    float k = exp( -dt / tau );
    vec2 vT = vec2( 0.0, -grav * tau );
    vec2 vStart = vel;
    vel = vT + ( vStart - vT ) * k;
    vel += vec2( h( i, seed ) - 0.5, h( seed, i + 5.0 ) - 0.5 ) * mTurb * vec2( 1.0 / aspect, 1.0 ) * sqrt( dt ) * 4.0;
    pos += vT * dt + ( vStart - vT ) * tau * ( 1.0 - k );

    float age = ( 1.0 - life ) * mLife;

    // The body: a piece inside it bounces off its surface, which may itself be moving.
    if ( mCollide > 0.0 && age > 0.08 && abs( z ) < 0.28 && at( fieldTex, pos ).r > 0.5 )
    {
      vec2 gn = wideSlope( pos );
      vec2 gP = vec2( gn.x / aspect, gn.y );
      float gLen = length( gP );
      if ( gLen > 1e-6 )
      {
        vec2 n = -gP / gLen;
        vec2 vP = vec2( vel.x * aspect, vel.y );
        vec2 bP = at( physTex, pos ).rg * 1.6;
        bP.x *= aspect;
        vec2 vr = vP - bP;
        float vn = dot( vr, n );
        if ( vn < 0.0 )
        {
          vec2 vt = vr - vn * n;
          float rest = mRest * mCollide;
          float fric = mFric * mCollide;
          vr = -rest * vn * n + vt * ( 1.0 - fric );
          spin += ( vt.x * n.y - vt.y * n.x ) * 40.0 * fric;
          tspd += abs( vn ) * 6.0 * fric;
          vec2 v = bP + vr;
          vel = vec2( v.x / aspect, v.y );
        }
        float g = at( fieldTex, pos ).g;
        float pen = max( ( g - 0.5 ) * 0.03, 0.0 ) + 0.004;
        pos += vec2( n.x / aspect, n.y ) * pen * mCollide;
      }
    }

    // The floor.
    if ( mFloor > 0.5 && mCollide > 0.0 && grav > 0.05 )
    {
      float fy = 0.03 + size * 0.5;
      if ( pos.y < fy )
      {
        pos.y = fy;
        if ( vel.y < 0.0 )
        {
          vel.y = -vel.y * mRest;
          if ( vel.y < 0.06 ) vel.y = 0.0;
          vel.x *= 1.0 - mFric * 0.7;
          spin *= 0.4;
          tspd *= 0.3;
        }
        vel.x *= exp( -dt * 6.0 * mFric );
        float lying = 3.14159 * floor( tilt / 3.14159 + 0.5 );
        tilt = mix( tilt, lying, 0.25 );
      }
    }

    // The side walls.
    if ( mCollide > 0.0 )
    {
      if ( pos.x < 0.0 && vel.x < 0.0 ) { pos.x = 0.0; vel.x = -vel.x * mRest; }
      if ( pos.x > 1.0 && vel.x > 0.0 ) { pos.x = 1.0; vel.x = -vel.x * mRest; }
    }

    vz *= k;
    z = clamp( z + vz * dt, -1.1, 3.0 );

    ang += spin * dt;
    spin *= exp( -dt / 1.5 );
    tilt += tspd * dt;
    tspd *= exp( -dt / 2.0 );

    life -= dt / ( mLife * lifeS );
    if ( pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35 ) life = 0.0;
  }
  else if ( h( i, seed ) < min( amount * 0.6 * mSpawn, 0.95 ) )
  {
    // Birth: the first of 24 pseudo-random places on the moving silhouette.
    for ( int kk = 0; kk < 24; ++kk )
    {
      float fk = float( kk );
      vec2 c = vec2( h( 1.37 * i + fk, 1.1 * seed ), h( 2.11 * fk + i, 1.7 * seed + 3.0 ) );
      vec2 bv = at( physTex, c ).rg * 1.6;
      float spd = length( vec2( bv.x * aspect, bv.y ) );
      float b = at( fieldTex, c ).b;
      float edge = 1.0 - 2.0 * abs( b - 0.5 );
      float mot = useMotion > 0.5 ? at( motionTex, c ).r : 1.0;
      if ( edge < 0.35 || mot < 0.3 || at( fxTex, c ).a < 0.6 ) continue;

      vec2 gn = wideSlope( c );
      float gLen = length( gn );
      vec2 nout = gLen > 1e-5 ? -gn / gLen : vec2( 0.0 );
      bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
      if ( spd < 0.15 && !drip ) continue;
      if ( drip && h( i + 3.0, 2.3 * seed ) > 0.25 ) continue;

      vec4 hh = vec4( h( i, seed + 7.0 ), h( i + 9.0, seed ), h( seed, 3.0 * i ), h( 0.7 * seed, i + 11.0 ) );
      float s = smoothstep( 0.15, 1.2, spd );
      pos = c;
      vec2 u = bv * mInherit * inertia;
      if ( drip )
        vel = vec2( 0.0, -0.05 );
      else
        vel = u + nout * ( mPop * ( 0.6 + 0.8 * hh.z ) * ( 0.5 + s ) ) * vec2( 1.0 / aspect, 1.0 ) * inertia
            + ( hh.xy - 0.5 ) * vec2( 0.14 / aspect, 0.14 ) * ( 0.5 + s );
      z = 0.0;
      vz = drip ? 0.0 : ( hh.w - 0.5 ) * 2.0 * ( mPop * 1.8 + 0.15 ) * ( 0.4 + s ) * inertia;
      life = 1.0;
      grav = ( mG >= 0.0 && mG < 0.5 ) ? 0.02 + 0.12 * hh.x : mG * ( 0.8 + 0.4 * hh.x );
      ang = 0.0;
      spin = ( hh.y - 0.5 ) * 2.0 * mSpin * ( 0.5 + s );
      tilt = 0.0;
      tspd = ( hh.z - 0.5 ) * 2.0 * ( mSpin * 1.2 + 0.4 ) * ( 0.4 + s );
      float sMid = 0.5 * ( mSizeMin + mSizeMax );
      float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
      size = mix( sMid, target, s * abs( mSizeBy ) ) * ( 0.65 + 0.7 * hh.z ) * exp( ( hh.w - 0.5 ) * 1.9 );
      size = clamp( size, mSizeMin * 0.4, mSizeMax * 2.0 );
      float massK = clamp( size / max( sMid, 1e-4 ), 0.4, 2.5 );
      if ( !drip ) vel = ( vel - u ) / sqrt( massK ) + u * ( 0.7 + 0.6 * fract( hh.y * 5.3 ) );
      lifeS = 0.6 + 0.8 * fract( hh.x * 7.31 + hh.w );
      sd = hh.x * 97.0;
      spawned = 1.0;
      break;
    }
  }

  vec4 o0 = vec4( pos, vel );
  vec4 o1 = vec4( life, grav, ang, spin );
  vec4 o2 = vec4( size, sd, spawned, lifeS );
  vec4 o3 = vec4( z, vz, tilt, tspd );
  if ( !( isFinite4( o0 ) && isFinite4( o1 ) && isFinite4( o2 ) && isFinite4( o3 ) ) )
  {
    o0 = vec4( 0.0 );
    o1 = vec4( 0.0 );
    o2 = vec4( 0.0 );
    o3 = vec4( 0.0 );
  }
  o1.x = max( o1.x, 0.0 );
  if ( stage < 0.5 )
    fragColor = o0;
  else if ( stage < 1.5 )
    fragColor = o1;
  else if ( stage < 2.5 )
    fragColor = o2;
  else
    fragColor = o3;
}
)GLSL";

}  // namespace zyk
