# What the player uses of API 28: the display cutout. Called only where Build.VERSION.SDK_INT is 28 or more.
.class final Lcom/tunevane/player/Api28;
.super Ljava/lang/Object;

# Raises each side of the insets (left, top, right, bottom) to the cutout's safe inset there.
.method static addCutout(Landroid/view/WindowInsets;[I)V
    .locals 3
    invoke-virtual {p0}, Landroid/view/WindowInsets;->getDisplayCutout()Landroid/view/DisplayCutout;
    move-result-object v0
    if-eqz v0, :done
    invoke-virtual {v0}, Landroid/view/DisplayCutout;->getSafeInsetLeft()I
    move-result v1
    const/4 v2, 0x0
    invoke-static {p1, v2, v1}, Lcom/tunevane/player/Api28;->raise([III)V
    invoke-virtual {v0}, Landroid/view/DisplayCutout;->getSafeInsetTop()I
    move-result v1
    const/4 v2, 0x1
    invoke-static {p1, v2, v1}, Lcom/tunevane/player/Api28;->raise([III)V
    invoke-virtual {v0}, Landroid/view/DisplayCutout;->getSafeInsetRight()I
    move-result v1
    const/4 v2, 0x2
    invoke-static {p1, v2, v1}, Lcom/tunevane/player/Api28;->raise([III)V
    invoke-virtual {v0}, Landroid/view/DisplayCutout;->getSafeInsetBottom()I
    move-result v1
    const/4 v2, 0x3
    invoke-static {p1, v2, v1}, Lcom/tunevane/player/Api28;->raise([III)V
    :done
    return-void
.end method

.method private static raise([III)V
    .locals 1
    aget v0, p0, p1
    if-le p2, v0, :done
    aput p2, p0, p1
    :done
    return-void
.end method
