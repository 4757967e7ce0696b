# What the player uses of API 26: the notification channel, required there for every notification, and the
# start of a service that goes into the foreground. Called only where Build.VERSION.SDK_INT is 26 or more.
.class final Lcom/tunevane/player/Api26;
.super Ljava/lang/Object;

# A notification builder on the playback channel, made first if need be (a quiet channel: no sound, no badge).
.method static builder(Landroid/content/Context;Ljava/lang/CharSequence;)Landroid/app/Notification$Builder;
    .locals 4
    const-string v0, "playback"
    new-instance v1, Landroid/app/NotificationChannel;
    const/4 v2, 0x2    # NotificationManager.IMPORTANCE_LOW
    invoke-direct {v1, v0, p1, v2}, Landroid/app/NotificationChannel;-><init>(Ljava/lang/String;Ljava/lang/CharSequence;I)V
    const/4 v2, 0x0
    invoke-virtual {v1, v2}, Landroid/app/NotificationChannel;->setShowBadge(Z)V
    const-string v2, "notification"    # Context.NOTIFICATION_SERVICE
    invoke-virtual {p0, v2}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v2
    check-cast v2, Landroid/app/NotificationManager;
    invoke-virtual {v2, v1}, Landroid/app/NotificationManager;->createNotificationChannel(Landroid/app/NotificationChannel;)V
    new-instance v1, Landroid/app/Notification$Builder;
    invoke-direct {v1, p0, v0}, Landroid/app/Notification$Builder;-><init>(Landroid/content/Context;Ljava/lang/String;)V
    return-object v1
.end method

.method static startForegroundService(Landroid/content/Context;Landroid/content/Intent;)V
    .locals 0
    invoke-virtual {p0, p1}, Landroid/content/Context;->startForegroundService(Landroid/content/Intent;)Landroid/content/ComponentName;
    return-void
.end method

# A pending intent that starts the service for the foreground: the system lets a tap on the notification do
# that while the app is out of sight.
.method static foregroundService(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    .locals 0
    invoke-static {p0, p1, p2, p3}, Landroid/app/PendingIntent;->getForegroundService(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    move-result-object p0
    return-object p0
.end method
