# What the player uses of API 30: the insets of the system bars and the cutout together. Called only where
# Build.VERSION.SDK_INT is 30 or more.
.class final Lcom/tunevane/player/Api30;
.super Ljava/lang/Object;

# Left, top, right and bottom.
.method static insets(Landroid/view/WindowInsets;)[I
    .locals 4
    invoke-static {}, Landroid/view/WindowInsets$Type;->systemBars()I
    move-result v0
    invoke-static {}, Landroid/view/WindowInsets$Type;->displayCutout()I
    move-result v1
    or-int/2addr v0, v1
    invoke-virtual {p0, v0}, Landroid/view/WindowInsets;->getInsets(I)Landroid/graphics/Insets;
    move-result-object v0
    const/4 v1, 0x4
    new-array v1, v1, [I
    iget v2, v0, Landroid/graphics/Insets;->left:I
    const/4 v3, 0x0
    aput v2, v1, v3
    iget v2, v0, Landroid/graphics/Insets;->top:I
    const/4 v3, 0x1
    aput v2, v1, v3
    iget v2, v0, Landroid/graphics/Insets;->right:I
    const/4 v3, 0x2
    aput v2, v1, v3
    iget v2, v0, Landroid/graphics/Insets;->bottom:I
    const/4 v3, 0x3
    aput v2, v1, v3
    return-object v1
.end method
