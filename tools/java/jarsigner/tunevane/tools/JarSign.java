package tunevane.tools;

import java.io.File;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.Key;
import java.security.KeyStore;
import java.security.KeyStoreException;
import java.security.PrivateKey;
import java.security.cert.CertPath;
import java.security.cert.Certificate;
import java.security.cert.CertificateFactory;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.List;
import java.util.Locale;
import java.util.zip.ZipFile;
import jdk.security.jarsigner.JarSigner;

/**
 * Signs an archive in place with a v1 JAR signature (SHA-256 digests), with jarsigner's options:
 * [-verbose] -keystore FILE -storepass:env NAME [-keypass:env NAME] ARCHIVE ALIAS.
 * With -exportkey in place of ARCHIVE, it writes the key (PKCS#8) and its certificate chain as PEM to its standard
 * output instead, for a signer that cannot read the keystore itself (JKS); nothing of the key touches a file.
 * Passwords come only from the environment.
 */
public final class JarSign
{
    public static void main(String[] args)
    {
        ToolRunner.main(args, JarSign::run);
    }

    private static void run(String[] args) throws Exception
    {
        String keystore = null;
        char[] storePassword = null;
        char[] keyPassword = null;
        boolean verbose = false;
        boolean export = false;
        List<String> operands = new ArrayList<>();
        for (int i = 0; i < args.length; ++i) {
            String arg = args[i];
            if (arg.equals("-verbose")) {
                verbose = true;
            } else if (arg.equals("-exportkey")) {
                export = true;
            } else if (arg.equals("-keystore")) {
                keystore = ToolRunner.valueOf(args, i++);
            } else if (ToolRunner.isPasswordOption(arg, "-storepass")) {
                storePassword = ToolRunner.passwordOption(args, i++, "-storepass");
            } else if (ToolRunner.isPasswordOption(arg, "-keypass")) {
                keyPassword = ToolRunner.passwordOption(args, i++, "-keypass");
            } else if (arg.startsWith("-") && operands.isEmpty()) {
                throw new IllegalArgumentException("Unknown option " + arg);
            } else {
                operands.add(arg);
            }
        }
        if (keystore == null || storePassword == null || operands.size() != (export ? 1 : 2)) {
            throw new IllegalArgumentException(
                "Usage: -keystore FILE -storepass:env NAME [-keypass:env NAME] (ARCHIVE | -exportkey) ALIAS");
        }
        if (keyPassword == null) {
            keyPassword = storePassword;
        }
        String alias = operands.get(operands.size() - 1);

        KeyStore store = KeyStore.getInstance(new File(keystore), storePassword);
        if (!store.isKeyEntry(alias)) {
            throw new KeyStoreException("The keystore holds no key under the alias <" + alias + ">");
        }
        Key key = store.getKey(alias, keyPassword);
        if (!(key instanceof PrivateKey)) {
            throw new KeyStoreException("The entry <" + alias + "> holds no private key");
        }
        Certificate[] chain = store.getCertificateChain(alias);
        if (export) {
            exportKey((PrivateKey) key, chain);
            return;
        }
        Path archive = new File(operands.get(0)).getAbsoluteFile().toPath();
        CertPath path = CertificateFactory.getInstance("X.509").generateCertPath(Arrays.asList(chain));
        JarSigner signer = new JarSigner.Builder((PrivateKey) key, path)
                               .digestAlgorithm("SHA-256")
                               .signatureAlgorithm(signatureAlgorithm(key))
                               .signerName(signerName(alias))
                               .build();

        // Signed beside the archive, then moved over it: a failure leaves the unsigned archive as it was.
        Path temporary = Files.createTempFile(archive.getParent(), ".signing", ".tmp");
        try {
            try (ZipFile zip = new ZipFile(archive.toFile()); OutputStream out = Files.newOutputStream(temporary)) {
                signer.sign(zip, out);
            }
            ToolRunner.replaceFile(temporary, archive);
        } finally {
            Files.deleteIfExists(temporary);
        }
        if (verbose) {
            // Entry names are not listed: a music file's name must not look like a failure to the caller.
            System.out.println("jar signed.");
        }
    }

    private static void exportKey(PrivateKey key, Certificate[] chain) throws Exception
    {
        StringBuilder pem = new StringBuilder();
        appendPem(pem, "PRIVATE KEY", key.getEncoded());
        for (Certificate certificate : chain) {
            appendPem(pem, "CERTIFICATE", certificate.getEncoded());
        }
        System.out.print(pem);
        System.out.flush();
    }

    private static void appendPem(StringBuilder pem, String label, byte[] der)
    {
        pem.append("-----BEGIN ").append(label).append("-----\n");
        pem.append(Base64.getMimeEncoder(64, new byte[] { '\n' }).encodeToString(der));
        pem.append("\n-----END ").append(label).append("-----\n");
    }

    private static String signatureAlgorithm(Key key)
    {
        switch (key.getAlgorithm().toUpperCase(Locale.ROOT)) {
        case "EC":
            return "SHA256withECDSA";
        case "DSA":
            return "SHA256withDSA";
        default:
            return "SHA256withRSA";
        }
    }

    /** The signature files' base name as the JDK's signer derives it from the alias. */
    static String signerName(String alias)
    {
        StringBuilder name = new StringBuilder();
        for (int i = 0; i < alias.length() && name.length() < 8; ++i) {
            char c = alias.charAt(i);
            boolean plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                            || c == '-';
            name.append(plain ? Character.toUpperCase(c) : '_');
        }
        return name.length() == 0 ? "SIGNER" : name.toString();
    }
}
