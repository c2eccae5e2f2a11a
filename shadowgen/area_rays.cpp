// The rays of the area sampling, one at a time: from a jittered sample point on the light shape
// to a receiving point spread around the shaded point, stopping rayBias short of it. This is the
// readable construction; the sampling builds its pattern's rays in batches (area_ray_batch.h),
// which give these bits.
#include "host/crt_rand.h"
#include "shadowgen/jitter_constants.h"
#include "shadowgen/vantor_shadow_gen.h"

VantorShadowGen::Receiver VantorShadowGen::FetchReceiver(ShadeContext& sc) const {
  Receiver receiver;
  receiver.point = sc.ShadedPoint();
  receiver.lightSpacePoint = receiver.point * camToLight;
  sc.ReceiverDirections(receiver.directionU, receiver.directionV);
  return receiver;
}

// A parallel light's pattern is moved in the light's x-y plane to lie over the shaded point.
engineShadowRay VantorShadowGen::BuildAreaRay(ISectPacket& packet, const Receiver& receiver,
                                              const Point3& p, const Point3& jitter, float u,
                                              float v) const {
  const Point3& lp = receiver.lightSpacePoint;
  const Point3 sample = isParallel
                            ? Point3(lp.x + p.x + jitter.x, lp.y + p.y + jitter.y, p.z + jitter.z)
                            : p + jitter;
  const Point3 origin = sample * lightToCam;
  const Point3 target = receiver.point + receiver.directionU * u + receiver.directionV * v;
  Point3 direction;
  if (isParallel) {
    direction = Normalize(target - origin);
  } else {
    const Point3 lightSpaceDirection = Normalize(target * camToLight - sample);
    direction = Normalize(VectorTransform(lightSpaceDirection, lightToCam));
  }
  packet.rayOrigin = origin;
  packet.rayDirection = direction;
  packet.segmentLength = Length(origin - target);
  packet.limitDistance = packet.segmentLength - rayBias;
  return {origin, direction};
}

Point3 VantorShadowGen::SecondPassJitter() const {
  if (jitterAmount <= kJitterThreshold) return Point3(0.0f, 0.0f, 0.0f);
  const float a = static_cast<float>(CrtRand()) * kRandScale;
  const float b = static_cast<float>(CrtRand()) * kRandScale;
  const float c = static_cast<float>(CrtRand()) * kRandScale;
  const int level = isParallel ? pass1Density : pass2Density;
  const float w = 1.0f / static_cast<float>(level + 1);
  return Point3((a - 0.5f) * 2.0f * w * jitterAmount * lightWidth,
                (b - 0.5f) * 2.0f * w * jitterAmount * lightLength,
                (c - 0.5f) * 2.0f * w * jitterAmount * lightHeight);
}

engineShadowRay VantorShadowGen::BuildCentreRay(ISectPacket& packet,
                                                const Receiver& receiver) const {
  const Point3 centre(0.0f, 0.0f, 0.0f);
  const Point3 noJitter(0.0f, 0.0f, 0.0f);
  return BuildAreaRay(packet, receiver, centre, noJitter, 0.0f, 0.0f);
}
