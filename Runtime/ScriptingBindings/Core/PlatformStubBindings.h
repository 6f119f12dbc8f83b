#pragma once

// What this player keeps of other platforms' native surface: the Java
// bridge's internal calls (stubs that registration never walks) and the
// advertising-banner functions, which nothing here calls.

/// Registers the 146 Java-bridge stubs from their parallel tables; not called in this player.
void ExportAndroidJNIBindings();

// The advertising banner and interstitial, without effect: handles are null,
// queries false, and the position and size outputs are not written.
void* OrvelAD_CreateBanner(int type, int layout);
void OrvelAD_DestroyBanner(void* banner);
void OrvelAD_ShowBanner(void* banner, bool show);
void OrvelAD_MoveBanner(void* banner, float x, float y);
void OrvelAD_LayoutBanner(void* banner, int layout);
bool OrvelAD_BannerTypeAvailable(int type);
void OrvelAD_BannerPosition(void* banner, float* x, float* y);
void OrvelAD_BannerSize(void* banner, float* width, float* height);
bool OrvelAD_BannerAdLoaded(void* banner);
bool OrvelAD_BannerAdVisible(void* banner);
void* OrvelAD_CreateInterstitial(bool autoReload);
void OrvelAD_DestroyInterstitial(void* interstitial);
void OrvelAD_ShowInterstitial(void* interstitial);
void OrvelAD_ReloadInterstitial(void* interstitial);
bool OrvelAD_InterstitialAvailable();
bool OrvelAD_InterstitialAdLoaded(void* interstitial);
