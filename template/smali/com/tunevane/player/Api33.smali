# What the player uses for API 33: the user's leave to show notifications, asked for at run time. Called only
# where Build.VERSION.SDK_INT is 33 or more.
.class final Lcom/tunevane/player/Api33;
.super Ljava/lang/Object;

.method static askNotifications(Landroid/app/Activity;)V
    .locals 4
    const-string v0, "android.permission.POST_NOTIFICATIONS"
    invoke-virtual {p0, v0}, Landroid/content/Context;->checkSelfPermission(Ljava/lang/String;)I
    move-result v1
    if-eqz v1, :granted    # PackageManager.PERMISSION_GRANTED
    const/4 v1, 0x1
    new-array v1, v1, [Ljava/lang/String;
    const/4 v2, 0x0
    aput-object v0, v1, v2
    const/4 v3, 0x1    # the request's number: the answer is not waited for
    invoke-virtual {p0, v1, v3}, Landroid/app/Activity;->requestPermissions([Ljava/lang/String;I)V
    :granted
    return-void
.end method
